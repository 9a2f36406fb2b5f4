#pragma once

#include <QByteArray>
#include <QString>

// The devices at a till: the customer pole display on a serial or parallel
// port and the cash drawer. Models and ports come in the form of gCDType and
// gCDPort ("D110", "COM1"); ports reach their devices through
// platform::portDevice, so the section "PORTS" of the settings file applies.
// Everything sent is CP950 bytes.

// Writes three display lines in the byte protocol of model to fd, a port
// the caller opened for writing raw bytes. Nothing for an empty model, an
// unknown model or an fd below 1.
void fdQN3_DispCD(const QString &model, int fd, const QString &line1, const QString &line2 = QString(),
                  const QString &line3 = QString());
// Tests port, opens it, writes three display lines in the byte protocol of
// model and closes it again. A port that cannot be opened leaves the run-log
// line "CD連接埠:" + port + "無法開啟".
void fdQN3_CDshowstring(const QString &model, const QString &port, const QString &line1,
                        const QString &line2 = QString(), const QString &line3 = QString());
// Sends the opening pulse of a cash drawer of kind ("STAR" or an ESC/POS
// drawer) to port; a port that cannot be opened is silently left alone.
void OpenCashDrawer(const QString &kind, const QString &port);
// True when text of the given length (4: HHMM, 5: HH:MM, 8: HH:MM:SS) holds
// a valid time of day.
bool fdQN3_ChkTimeFmt(const QString &text, int length);

// text in CP950, cut to width bytes and padded with blanks on the right.
QByteArray CDAlignLeft(const QString &text, int width);
// text in CP950, cut to width bytes and padded with blanks on the left.
QByteArray CDAlignRight(const QString &text, int width);

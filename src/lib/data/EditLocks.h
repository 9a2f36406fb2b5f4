#pragma once

#include <QString>
#include <optional>

// Edit locks of POS records: a mark (EditInfo, EditTime) in the record itself
// that keeps two workstations from editing it at the same time; and the
// lookup of message texts in the message database.

// Tests the lock of the record with row key rowKey in table, asks the
// operator when another workstation holds it, and takes it for this
// workstation. True when this workstation holds the lock afterwards.
bool TXChkLock(const QString &table, qint64 rowKey);
// Releases the lock of the record, whoever holds it. True when the statement ran.
bool TXUnLock(const QString &table, qint64 rowKey);

// As TXChkLock for a record chosen by a text key: the record is the one
// whose key column keyColumn equals the key text, compared as a quoted text
// literal (QuotText). The lock is taken in the name of the user gUserID.
bool TXChkLockByKey(const QString &table, const QString &keyColumn, const QString &keyText);
// As TXUnLock for the record whose keyColumn equals the quoted key text.
bool TXUnLockByKEY(const QString &table, const QString &keyColumn, const QString &keyText);

// The message text of key in the message database with "%%1", "%%2" and
// "%%3" replaced by the arguments given, in that order; the key itself when
// there is no such message; the empty text after a failure (logged quietly).
QString LocalMsg(const QString &key, const std::optional<QString> &arg1 = std::nullopt,
                 const std::optional<QString> &arg2 = std::nullopt, const std::optional<QString> &arg3 = std::nullopt);
// The same lookup, logged under its own name.
QString VXMSG(const QString &key, const std::optional<QString> &arg1 = std::nullopt,
              const std::optional<QString> &arg2 = std::nullopt, const std::optional<QString> &arg3 = std::nullopt);

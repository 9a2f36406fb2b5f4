/*
 * Maps failure codes to message texts and turns file-system errors into Failure values.
 * standardMessage and clientMessage give the English stock texts. operatorMessage replaces a stock
 * text, or its start, with a Chinese one for the operator. fileFailure turns an errno, or a Qt
 * file error checked again with access(), into one of the file failure codes.
 */
#include "platform/Failure.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <cerrno>
#include <unistd.h>

QString standardMessage(long code)
{
    using namespace FailureCode;
    // Codes are keys, so each code has at most one text; lookups of other codes fall to the
    // default below.
    static const QHash<long, QString> messages = {
        {3, "Return without GoSub"},
        {InvalidCall, "Invalid procedure call or argument"},
        {6, "Overflow"},
        {OutOfMemory, "Out of memory"},
        {SubscriptOutOfRange, "Subscript out of range"},
        {11, "Division by zero"},
        {TypeMismatch, "Type mismatch"},
        {BadFileNumber, "Bad file name or number"},
        {FileNotFound, "File not found"},
        {54, "Bad file mode"},
        {55, "File already open"},
        {DeviceIOError, "Device I/O error"},
        {58, "File already exists"},
        {DiskFull, "Disk full"},
        {InputPastEnd, "Input past end of file"},
        {67, "Too many files"},
        {DeviceUnavailable, "Device unavailable"},
        {PermissionDenied, "Permission denied"},
        {71, "Disk not ready"},
        {PathFileAccess, "Path/File access error"},
        {PathNotFound, "Path not found"},
        {ObjectNotSet, "Object variable or With block variable not set"},
        {InvalidUseOfNull, "Invalid use of Null"},
    };
    // Codes outside the table, those of database failures and of the
    // printer and object errors above all, carry no standard message of
    // their own.
    return messages.value(code, "Application-defined or object-defined error");
}

// The description is always the standard English text of the code.
Failure standardFailure(long code) { return Failure{code, standardMessage(code)}; }

QString clientMessage(long code)
{
    using namespace FailureCode;
    static const QHash<long, QString> messages = {
        {NoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
                          "requires a current record."},
        {ItemNotFound, "Item cannot be found in the collection corresponding to the requested name or ordinal."},
        {ObjectClosed, "Operation is not allowed when the object is closed."},
        {ProviderNotFound, "Provider cannot be found. It may not be properly installed."},
        {ConnectionClosed, "The connection cannot be used to perform this operation. It is either closed or invalid "
                           "in this context."},
        {PrinterError, "Printer error"},
    };
    // Codes outside this table give an empty string, which operatorMessage skips.
    return messages.value(code);
}

QString operatorMessage(const Failure &failure)
{
    using namespace FailureCode;
    static const QHash<long, QString> messages = {
        {3, "程式流程錯誤（Return 沒有對應的 GoSub）"},
        {InvalidCall, "無效的程序呼叫或引數"},
        {6, "數值溢位"},
        {OutOfMemory, "記憶體不足"},
        {SubscriptOutOfRange, "索引超出範圍（沒有這個欄位或項目）"},
        {11, "除數為零"},
        {TypeMismatch, "資料型態不符"},
        {BadFileNumber, "檔案代碼錯誤（裝置沒有開啟）"},
        {FileNotFound, "找不到檔案"},
        {54, "檔案模式錯誤"},
        {55, "檔案已經開啟"},
        {DeviceIOError, "裝置輸出入錯誤"},
        {58, "檔案已經存在"},
        {DiskFull, "磁碟已滿"},
        {InputPastEnd, "讀取超過檔案結尾"},
        {67, "開啟的檔案太多"},
        {DeviceUnavailable, "裝置無法使用"},
        {PermissionDenied, "沒有權限"},
        {71, "磁碟沒有就緒"},
        {PathFileAccess, "路徑或檔案存取錯誤"},
        {PathNotFound, "找不到路徑"},
        {ObjectNotSet, "未連線（物件沒有設定）"},
        {InvalidUseOfNull, "空值（Null）的用法無效"},
        {NoSuchMember, "物件沒有這個屬性或方法"},
        {PrinterError, "印表機錯誤"},
        {NoCurrentRecord, "沒有目前的記錄（已到記錄的開頭或結尾）"},
        {ItemNotFound, "找不到這個欄位"},
        {ObjectClosed, "物件已經關閉，不能執行這個動作"},
        {ProviderNotFound, "找不到資料庫的驅動程式，可能沒有安裝"},
        {ConnectionClosed, "未連線（連線已關閉或無效）"},
    };
    const QString chinese = messages.value(failure.code);
    // A text of the program's own in Chinese is shown as raised.
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    // The description stays unchanged when no Chinese text is known for the code, or when the
    // description already holds a Han character.
    if (chinese.isEmpty() || failure.description.contains(han))
        return failure.description;
    // The standard text is tried before the client text. For example, "File not found: a.txt"
    // becomes "找不到檔案: a.txt" because the stock text is only a prefix and the rest is kept.
    for (const QString &stock : {standardMessage(failure.code), clientMessage(failure.code)}) {
        if (stock.isEmpty())
            continue;
        if (failure.description == stock)
            return chinese;
        if (failure.description.startsWith(stock))
            return chinese + failure.description.mid(stock.size());
    }
    // A database's own reason, as the database gave it.
    if (isDatabaseFailure(failure.code))
        return failure.description;
    // Any other text is shown after the Chinese one and a full-width colon. For example,
    // PermissionDenied with "cannot write x" gives "沒有權限：cannot write x".
    return chinese + "：" + failure.description;
}

bool isDatabaseFailure(long code)
{
    // ProviderNotFound and ConnectionClosed count as database failures alongside the two plain
    // database codes.
    return code == FailureCode::DatabaseError || code == FailureCode::CommandError
           || code == FailureCode::ProviderNotFound || code == FailureCode::ConnectionClosed;
}

Failure fileFailure(const QString &path, int err)
{
    switch (err) {
    case ENOSPC:
    // Quota exhaustion is reported as a full disk.
    case EDQUOT: return standardFailure(FailureCode::DiskFull);
    case EACCES:
    case EPERM:
    case EROFS: return standardFailure(FailureCode::PermissionDenied);
    case ENOENT:
    case ENOTDIR: {
        // An empty path, or one whose parent folder does not exist, gives PathNotFound; a missing
        // file in an existing folder gives FileNotFound.
        const bool inFolder = !path.isEmpty() && QFileInfo(QFileInfo(path).absolutePath()).isDir();
        return standardFailure(inFolder ? FailureCode::FileNotFound : FailureCode::PathNotFound);
    }
    // Any errno not listed above, EIO and EISDIR among them, gives PathFileAccess.
    default: return standardFailure(FailureCode::PathFileAccess);
    }
}

namespace {

// The error number of using path as use asks, as access() finds it; EIO when
// the file system allows it and the failure lies elsewhere.
int accessError(const QString &path, FileUse use)
{
    if (path.isEmpty())
        return ENOENT;
    if (QFileInfo(path).isDir())
        return EISDIR; // a folder is no file, whoever may write into it
    // When access() allows the use, the cause lies elsewhere: EIO leads fileFailure to
    // PathFileAccess.
    if (::access(QFile::encodeName(path).constData(), use == FileUse::Read ? R_OK : W_OK) == 0)
        return EIO;
    const int err = errno;
    // A read of a missing file reports ENOENT as it is; only a write goes on to check whether the
    // folder can take a new file.
    if (err != ENOENT || use == FileUse::Read)
        return err;
    // A new file: its folder must take it.
    const QString folder = QFileInfo(path).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0)
        return EIO;
    return errno;
}

} // namespace

Failure fileFailure(const QFileDevice &file, FileUse use)
{
    // Qt reports a full disk (and too many open files) as ResourceError.
    if (file.error() == QFileDevice::ResourceError)
        return fileFailure(file.fileName(), ENOSPC);
    return fileFailure(file.fileName(), accessError(file.fileName(), use));
}

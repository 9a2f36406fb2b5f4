/*
 * Exports one order as a text file, and fills OrderI item codes for a date range. GenPOFile writes
 * into the work path of a platform::WholeFile. Each table's rows, written by writeTableSection,
 * follow a marker line that names the table, and commit is called once the content is complete. An
 * order with no PO_H row gets only a TABLECSV_DELETE line. UpdateItemCode reads the distinct
 * TypeNo, ItemName and RefKPType combinations in the range, resolves each RefKPType through
 * xxCode, and updates the matching OrderI rows. Both functions build their SQL in the shared gSQL
 * and run inside guarded under their own names.
 */
#include "lib/export/OrderFile.h"

#include "db/SqlLiterals.h"
#include "db/basADODB.h"
#include "diag/ErrReport.h"
#include "lib/export/fdQN3_Backup.h"
#include "platform/Cp950.h"
#include "platform/WholeFile.h"
#include "store/fdQN3.h"

#include <QFile>
#include <QFileInfo>

namespace {

void appendLine(const QString &path, const QString &line)
{
    // Every line written this way ends in CR LF and is encoded as CP950 bytes before it is
    // appended.
    platform::appendToFile(path, platform::toCp950(line + "\r\n"));
}

// A date argument as "YYYY/MM/DD"; a value that is no date stays as it was
// given, so its literal is NULL and it matches no day.
QString dayText(const QVariant &value)
{
    const std::optional<QDateTime> date = readAsDate(value);
    return date ? date->toString("yyyy/MM/dd") : value.toString();
}

} // namespace

bool GenPOFile(const QString &folder, const QString &orderNo)
{
    bool result = false;
    guarded("GenPOFile", [&] {
        // When folder is not an existing folder, the function returns false and creates no file.
        if (!QFileInfo(folder).isDir())
            return;
        // For example, folder "/out", order "A1" and store "S2" give "/out/POA1_S2.txt". A folder
        // that already ends in "/" gets no second slash.
        const QString path = folder + (folder.endsWith('/') ? "" : "/") + "PO" + orderNo + "_" + gStoreID + ".txt";
        // The receiver reads the whole file: it replaces an older export of
        // the order only once it is complete.
        platform::WholeFile file(path);
        const QString &work = file.workPath();

        Connection &cnn = useConnection(gCnn);
        gSQL = "Select SourceID , OrderType , OrderNo , OrderDate , AreaCode , "
               + QStringLiteral("CustName , VIPNo , Addr , TEL1 , TEL2 , UBNo , INVCustName , INVType , ")
               + "PayType  , ShipDate , ShipTime  , ShipCustName , ShipAddr , ShipTerm ,  ShipTEL1 ,"
               + "ShipTEL2 , Discount , MiscAmt , PayedAmt , Amt  ,INVMark , ClearMark , Status , Remark ,"
               + "POSID , UserID , UpdUserID ,StoreID , FileDate , UpdDate  From PO_H"
               + " WHERE OrderNo = " + QuotText(orderNo);
        Recordset rs = cnn.execute(gSQL);
        // A missing header still produces a committed file holding only the delete marker, but the
        // function returns false.
        if (rs.eof()) {
            appendLine(work, "TABLECSV_DELETE");
            file.commit();
            return;
        }
        appendLine(work, "TABLECSV_PO_H");
        writeTableSection(rs, work, "TABLECSV_PO_H", path);

        gSQL = "Select SourceID , OrderType , OrderNo ,"
               + QStringLiteral("OrderDate , AreaCode , ShipDate , ShipTime , ")
               + "PayType , ListNo , TypeNo , TypeName , ItemName ,"
               + "Price , PriceType , PriceCap , Qty , Amt , KPType ,"
               + "ItemType , ItemCode , DelMark , Remark , POSID ,"
               + "UserID , UpdUserID , StoreID , FileDate , UpdDate  From PO_I"
               + " Where OrderNo = " + QuotText(orderNo) + " Order by Rno  ";
        rs = cnn.execute(gSQL);
        // An order with a header and no item rows still commits a file and returns true.
        if (!rs.eof()) {
            appendLine(work, "TABLECSV_PO_I");
            writeTableSection(rs, work, "TABLECSV_PO_I", path);
        }
        file.commit();
        result = true;
    });
    return result;
}

void UpdateItemCode(const QVariant &firstDate, const QVariant &lastDate)
{
    guarded("UpdateItemCode", [&] {
        const QString from = dayText(firstDate);
        const QString to = dayText(lastDate);
        Connection &cnn = useConnection(gCnn);
        gSQL = "select Distinct i.TypeNo, i.Itemname, i.RefKPType " + QStringLiteral(" from orderi i ")
               + " Where i.OPDate >= " + QuotDate(from) + "   AND i.OPDate <= " + QuotDate(to) + "   AND i.Price > 0 "
               + "   and i.RefKPType <> '' " + "   and i.RefKPType <> 'NI'" + "   and i.RefKPType <> 'DO'";
        Recordset items = cnn.execute(gSQL);
        for (; !items.eof(); items.moveNext()) {
            // TypeNo is spliced into the UPDATE without quotes, so it passes through leadingNumber
            // and numberText first.
            const QString typeNo = numberText(leadingNumber(items.field("TypeNo")));
            const QString itemName = items.field("ItemName");
            const QString kpType = items.field("RefKPType");

            gSQL = "Select * FROM xxCode Where CodeType = 'KPTYPE'" + QStringLiteral(" AND Code = ") + QuotText(kpType);
            Recordset code = cnn.execute(gSQL);
            QString codeText;
            // An unknown code becomes "部門" followed by the code. A known code uses Remark, or Dscp
            // when Remark is empty.
            if (code.eof()) {
                codeText = "部門" + kpType;
            } else {
                codeText = code.field("Remark");
                if (codeText.isEmpty())
                    codeText = code.field("Dscp");
            }
            code.close();

            // The date range is repeated here so that only rows inside the queried period are
            // changed.
            gSQL = " UPDate OrderI Set ItemCode = " + QuotText(codeText) + " Where OPDate >= " + QuotDate(from)
                   + "   AND OPDate <= " + QuotDate(to) + "   AND TypeNo = " + typeNo
                   + "   AND ItemName = " + QuotText(itemName) + "   AND RefKPType = " + QuotText(kpType);
            cnn.execute(gSQL);
        }
    });
}

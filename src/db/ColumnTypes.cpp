/*
 * Maps a column's Qt type to the suite's client type code with a single switch on the type id, so
 * table dumps and exports can compare codes with that client.
 */
#include "db/ColumnTypes.h"

int adoTypeCode(QMetaType columnType)
{
    switch (columnType.id()) {
    case QMetaType::QString:
    case QMetaType::QChar: return AdoType::VarWChar;
    case QMetaType::QDate: return AdoType::DBDate;
    case QMetaType::QTime: return AdoType::DBTime;
    case QMetaType::QDateTime: return AdoType::DBTimeStamp;
    case QMetaType::Bool: return AdoType::Boolean;
    case QMetaType::Char:
    case QMetaType::SChar: return AdoType::TinyInt;
    case QMetaType::UChar: return AdoType::UnsignedTinyInt;
    case QMetaType::Short: return AdoType::SmallInt;
    case QMetaType::UShort: return AdoType::UnsignedSmallInt;
    case QMetaType::Int: return AdoType::Integer;
    case QMetaType::UInt: return AdoType::UnsignedInt;
    // Long follows the platform's width: with an 8-byte long it gives BigInt (20), with a 4-byte
    // long Integer (3); ULong is chosen the same way.
    case QMetaType::Long: return sizeof(long) > 4 ? AdoType::BigInt : AdoType::Integer;
    case QMetaType::ULong: return sizeof(long) > 4 ? AdoType::UnsignedBigInt : AdoType::UnsignedInt;
    case QMetaType::LongLong: return AdoType::BigInt;
    case QMetaType::ULongLong: return AdoType::UnsignedBigInt;
    case QMetaType::Float: return AdoType::Single;
    case QMetaType::Double: return AdoType::Double;
    case QMetaType::QByteArray: return AdoType::LongVarBinary;
    case QMetaType::QUuid: return AdoType::Guid;
    // Any type not listed, QVariantList for one, gives Variant (12).
    default: return AdoType::Variant;
    }
}

#pragma once

#include <QMetaType>

// The column type codes of the suite's database client, which its table
// dumps and exports test, worked out from the Qt type of a column.
namespace AdoType {
constexpr int SmallInt = 2;
constexpr int Integer = 3;
constexpr int Single = 4;
constexpr int Double = 5;
constexpr int Boolean = 11;
constexpr int Variant = 12;
constexpr int TinyInt = 16;
constexpr int UnsignedTinyInt = 17;
constexpr int UnsignedSmallInt = 18;
constexpr int UnsignedInt = 19;
constexpr int BigInt = 20;
constexpr int UnsignedBigInt = 21;
constexpr int Guid = 72;
constexpr int Numeric = 131;
constexpr int DBDate = 133;
constexpr int DBTime = 134;
constexpr int DBTimeStamp = 135;
constexpr int VarWChar = 202;
constexpr int LongVarBinary = 205;
} // namespace AdoType

// The type code the same column would report through the suite's client
// (Recordset::fieldType gives the Qt type). Qt reports exact numeric columns
// as double, so they give Double, a number like Numeric; a type without a
// code of its own gives Variant.
int adoTypeCode(QMetaType columnType);

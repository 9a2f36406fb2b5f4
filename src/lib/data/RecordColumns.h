#pragma once

#include "db/SqlLiterals.h"

#include <QString>
#include <QVariant>

// The columns of a row record of the order modules: each column's name, the
// record's field that feeds it and the literal form of its value.
enum class Literal { Date, Number, Text };

template <class Record>
struct RecordColumn {
    const char *name;
    QVariant Record::*field;
    Literal literal;
};

// The value of a record's column as a literal of a statement.
template <class Record>
QString columnLiteral(const Record &record, const RecordColumn<Record> &column)
{
    const QVariant &value = record.*column.field;
    switch (column.literal) {
    case Literal::Date: return QuotDate(value);
    case Literal::Number: return numberLiteral(value);
    case Literal::Text: break;
    }
    return QuotText(value);
}

#pragma once

#include <QString>
#include <QVariant>

// Writes one order of the PO tables into "PO<order>_<store>.txt" in folder.
bool GenPOFile(const QString &folder, const QString &orderNo);
// Fills the item codes of sold items from the kitchen-routing codes for the
// business days from firstDate to lastDate.
void UpdateItemCode(const QVariant &firstDate, const QVariant &lastDate);

#pragma once

#include <QString>
#include <functional>

class PrintDocument;

// Draws a decoration over every page of vsp when its document ends:
// decorate(page, count, printedAt) runs inside the page's overlay, printedAt
// being the "列印時間: " line of this moment. A failure goes to ErrReport
// under tag; the caller's font and alignment are left as they were.
void decoratePages(PrintDocument &vsp, const QString &tag,
                   const std::function<void(int page, int count, const QString &printedAt)> &decorate);

// The store name centred at the top of a page in 標楷體 12 point.
void printStoreName(PrintDocument &vsp);

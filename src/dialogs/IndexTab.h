#pragma once

#include <QTabWidget>

// A tab control whose page captions are given as one text separated by "|".
// A page switch can be refused by its handler.
class IndexTab : public QTabWidget {
    Q_OBJECT
public:
    explicit IndexTab(QWidget *parent = nullptr);
    // Names the pages; pages beyond the captions get empty pages.
    void setCaptions(const QString &captions);
    int currentPage() const { return currentIndex(); }
    void setCurrentPage(int page);

signals:
    // The operator switches from oldPage to newPage; setting cancel refuses it.
    void pageSwitching(int oldPage, int newPage, bool &cancel);

private:
    int shownPage = 0;
};

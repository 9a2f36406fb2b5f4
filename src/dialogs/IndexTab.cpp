/*
 * Keeps the page last accepted in shownPage so a refused switch can return to it; every change of
 * the current tab, by click or by setCurrentPage, passes through pageSwitching.
 */
#include "dialogs/IndexTab.h"

#include <QSignalBlocker>
#include <QWidget>

IndexTab::IndexTab(QWidget *parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, [this](int page) {
        bool cancel = false;
        emit pageSwitching(shownPage, page, cancel);
        if (cancel) {
            // Blocking signals keeps the switch back from emitting pageSwitching a second time.
            const QSignalBlocker block(this);
            setCurrentIndex(shownPage);
            return;
        }
        shownPage = page;
    });
}

void IndexTab::setCaptions(const QString &captions)
{
    const QStringList names = captions.split(u'|');
    for (int i = 0; i < names.size(); ++i) {
        if (i < count())
            setTabText(i, names[i]);
        else
            addTab(new QWidget, names[i]);
    }
}

void IndexTab::setCurrentPage(int page)
{
    setCurrentIndex(page);
    shownPage = currentIndex();
}

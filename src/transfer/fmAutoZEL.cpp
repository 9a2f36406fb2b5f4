#include "transfer/fmAutoZEL.h"

#include "diag/ErrReport.h"
#include "platform/Seam.h"
#include "platform/Screen.h"

#include <QFont>

using platform::twips;

fmAutoZEL::fmAutoZEL(QWidget *parent) : QWidget(parent)
{
    setWindowTitle("fmAutoZEL");
    setFixedSize(twips(10470), twips(7455));
    QFont face("新細明體", 12);
    face.setFamilies({"新細明體", "AR PL UMing TW", "AR PL UMing"});
    setFont(face);
}

void fmAutoZEL::load()
{
    if (loaded)
        return;
    loaded = true;
    Form_Load();
}

void fmAutoZEL::Form_Load()
{
    guarded("Form_Load", [&] {
        show();
        platform::processEvents();
    });
}

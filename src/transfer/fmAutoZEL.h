#pragma once

#include <QWidget>

// The program's working window: reservations of a booking date carried into
// the POS. Created by start-up, loaded on first use, then placed and shown.
class fmAutoZEL : public QWidget {
    Q_OBJECT
public:
    explicit fmAutoZEL(QWidget *parent = nullptr);
    // Runs the load sequence once; later calls do nothing.
    void load();
    bool isLoaded() const { return loaded; }

private:
    void Form_Load();
    bool loaded = false;
};

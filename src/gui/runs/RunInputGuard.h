#pragma once

#include <QObject>

namespace brevlane {

// Held for the length of a run. A run keeps the event thread, but the windows must still paint
// (the desktop would otherwise mark the program as not responding), so the run lets events
// through now and then; this guard makes sure none of them is the user's: mouse, keys, wheel
// and close boxes are swallowed, and the cursor shows that the program is busy. A close box
// pressed meanwhile is remembered, so the shutdown can follow the run.
class RunInputGuard : public QObject {
    Q_OBJECT
public:
    RunInputGuard();
    ~RunInputGuard() override;
    RunInputGuard(const RunInputGuard&) = delete;
    RunInputGuard& operator=(const RunInputGuard&) = delete;

    // Paints what is waiting, at most every few tens of milliseconds.
    void keepPainting();
    bool closeRequested() const { return closeRequested_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qint64 lastPaint_ = 0;
    bool closeRequested_ = false;
};

} // namespace brevlane

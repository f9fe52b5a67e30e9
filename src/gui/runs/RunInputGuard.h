#pragma once

#include <QObject>
#include <functional>

namespace brevlane {

// Held for the length of a run. The windows go on painting and answering while the run works on
// a thread of its own, but no input may start a second run or change this one meanwhile: mouse,
// keys, wheel and close boxes are swallowed, and the cursor shows that the program is busy. A
// close box pressed meanwhile is remembered and told, so the run can end early and the
// shutdown follow it.
class RunInputGuard : public QObject {
    Q_OBJECT
public:
    explicit RunInputGuard(std::function<void()> closeRequested = {});
    ~RunInputGuard() override;
    RunInputGuard(const RunInputGuard&) = delete;
    RunInputGuard& operator=(const RunInputGuard&) = delete;

    bool closeRequested() const { return closeRequested_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onClose_;
    bool closeRequested_ = false;
};

} // namespace brevlane

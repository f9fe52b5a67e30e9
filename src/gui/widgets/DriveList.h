#pragma once

#include <QComboBox>
#include <string>

namespace brevlane {

// The mounted volumes, shown by their root paths; choosing one announces its root.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);

    // Lists the volumes mounted now and selects the one that holds `folder`.
    void showVolumeOf(const std::string& folder);
    // The root path of the selected volume.
    std::string drive() const;

    // The root path of the volume that holds `folder` ("/" when nothing better is known).
    static std::string volumeRootOf(const std::string& folder);

signals:
    // The user chose a volume (also the one already selected).
    void driveChosen(const std::string& root);
};

} // namespace brevlane

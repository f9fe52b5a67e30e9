#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

// grab_screen OUT.png [X Y WIDTH HEIGHT]: saves the X screen, or a part of it, as a picture.
// The desktop test uses it for screenshots of the real windows.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 2 && args.size() != 6) {
        std::fputs("usage: grab_screen OUT.png [X Y WIDTH HEIGHT]\n", stderr);
        return 2;
    }
    int x = 0, y = 0, width = -1, height = -1;
    if (args.size() == 6) {
        x = args[2].toInt();
        y = args[3].toInt();
        width = args[4].toInt();
        height = args[5].toInt();
    }
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, x, y, width, height);
    return picture.save(args[1]) ? 0 : 1;
}

// Loads one dial as the clock does, draws it ZOOM times as large when asked,
// and exits: a whole process whose peak memory and time
// alpha_dial_memory_test measures.
//   velmorin_test_load_dial FILE [ZOOM]
#include "AlphaPicture.h"

#include <QGuiApplication>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) return 2;
    std::string reason;
    const std::unique_ptr<AlphaPicture> picture = AlphaPicture::Load(argv[1], 1, reason);
    if (!picture) {
        std::fprintf(stderr, "refused: %s\n", reason.c_str());
        return 1;
    }
    std::printf("loaded %d x %d\n", picture->Size().width(), picture->Size().height());
    if (argc == 3) {
        const QImage zoomed = picture->AtDeviceSize(picture->Size() * std::stoi(argv[2]));
        std::printf("drawn at %d x %d\n", zoomed.width(), zoomed.height());
    }
    return 0;
}

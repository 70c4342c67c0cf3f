// The player window's piano roll: the time to lay out and paint one frame of
// a ten-minute two-voice text (sixteenth notes against eighth notes), while
// it plays (the view follows the line) and once it is made (shown whole),
// into an image of the window's first size on Qt's offscreen platform.
// Then the offset between what the sound device has played (SDL's disk
// driver: the bytes it has written) and the count the line is drawn from.
//
//   build/default/bench/roll_bench [FRAMES]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "converter/core/play.h"
#include "converter/core/roll.h"
#include "converter/qt/roll_view_qt.h"

namespace {

namespace roll = converter::roll;

std::shared_ptr<const roll::Score> TenMinutes()
{
    std::string text = "m050 t012";
    for (int i = 0; i < 4000; ++i) text += "cdefgab"[i % 7];
    text += "= t024 o4";
    for (int i = 0; i < 2000; ++i) text += "gfedcba"[i % 7];
    pelmo::MemorySource source(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return std::make_shared<const roll::Score>(roll::ReadScore(source));
}

struct Times {
    double median, worst;  // milliseconds
};

Times Frames(const std::shared_ptr<const roll::Score>& score, bool playing, int frames, QImage& image)
{
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
        const std::int64_t played = score->Samples() * i / std::max(frames - 1, 1);
        QElapsedTimer t;
        t.start();
        QPainter painter(&image);
        const roll::Frame f = roll::Layout({score, playing, played}, {image.width(), image.height(), 13});
        converter::PaintRoll(painter, f, image.width(), image.height());
        painter.end();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Plays silence through SDL's disk driver and compares, every few
// milliseconds, the count Play reports with the bytes the driver has written.
void Offset()
{
    const std::string file = std::filesystem::temp_directory_path() / ("roll_bench_" + std::to_string(getpid()));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    formats::WavInfo wav;
    wav.channels = 2;
    wav.rate = roll::kRate;
    wav.bits = 8;
    wav.samples.assign(4 * 2 * roll::kRate, 127);
    wav.dataBytes = static_cast<std::uint32_t>(wav.samples.size());
    std::mutex m;
    double reported = 0;
    std::atomic<bool> stop{false}, done{false};
    std::vector<double> offsets;
    std::thread looker([&] {
        while (!done.load()) {
            std::error_code ec;
            const auto bytes = std::filesystem::file_size(file, ec);
            double shown;
            {
                std::lock_guard<std::mutex> hold(m);
                shown = reported;
            }
            if (!ec && shown > 0 && bytes > 0) offsets.push_back(shown * 1000 - bytes / 2.0 / roll::kRate * 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    converter::PlayFailure failure;
    const bool ok = converter::Play(wav, stop, failure, [&](double seconds, double) {
        std::lock_guard<std::mutex> hold(m);
        reported = seconds;
    });
    done.store(true);
    looker.join();
    std::filesystem::remove(file);
    if (!ok || offsets.empty()) {
        std::printf("offset: not measured (%s)\n", error.c_str());
        return;
    }
    std::vector<double> magnitude;
    for (double o : offsets) magnitude.push_back(std::abs(o));
    std::sort(magnitude.begin(), magnitude.end());
    double mean = 0;
    for (double o : offsets) mean += o;
    mean /= static_cast<double>(offsets.size());
    std::printf("offset of the reported count from the played samples: mean %+.1f ms, median |%.1f| ms, "
                "95%% |%.1f| ms, worst |%.1f| ms (%zu looks)\n",
                mean, magnitude[magnitude.size() / 2], magnitude[magnitude.size() * 95 / 100], magnitude.back(),
                offsets.size());
    std::printf("the window looks at the count every 30 ms; at the readable zoom a pixel is %.0f ms at tempo 50\n",
                600.0 / roll::kReadableBeat);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int frames = argc > 1 ? std::max(std::atoi(argv[1]), 2) : 400;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const auto score = TenMinutes();
    std::printf("ten minutes, two voices: %zu + %zu notes, %.0f s\n", score->Notes(0).size(), score->Notes(1).size(),
                static_cast<double>(score->Samples()) / roll::kRate);
    QImage image(620, 240, QImage::Format_RGB32);
    for (bool playing : {true, false}) {
        const Times t = Frames(score, playing, frames, image);
        std::printf("frame (%s, %dx%d): median %.3f ms, worst %.3f ms over %d frames\n",
                    playing ? "playing, following the line" : "made, shown whole", image.width(), image.height(),
                    t.median, t.worst, frames);
    }
    Offset();
    return 0;
}

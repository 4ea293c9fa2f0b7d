/*
 * Redraws one stderr line in place by starting with a carriage return. Update skips calls that
 * come within 250 ms of the last draw, while Finish draws regardless and then ends the line.
 */
#include "host/progress_bar.h"

#include <cstdio>
#include <string>

#include "host/stderr_line.h"

ProgressBar::ProgressBar(long total) : total_(total), start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

void ProgressBar::Update(long done) {
    auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ < std::chrono::milliseconds(250)) return;
    lastDraw_ = now;
    Draw(done);
}

void ProgressBar::Finish(long done) {
    Draw(done);
    EndOpenStderrLine();
}

void ProgressBar::Draw(long done) {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    double fps = seconds > 0.0 ? done / seconds : 0.0;
    char tail[96];
    if (total_ > 0) {
        long left = total_ > done ? total_ - done : 0;
        // With 25 of 100 frames done in 5 seconds, the rate is 5 and the 75 left take 15 seconds:
        // ETA 0:15.
        long eta = fps > 0.0 ? static_cast<long>(left / fps + 0.5) : 0;
        std::snprintf(tail, sizeof(tail), " %ld/%ld frames  %.1f fps  ETA %ld:%02ld", done, total_, fps, eta / 60,
                      eta % 60);
    } else {
        std::snprintf(tail, sizeof(tail), " %ld frames  %.1f fps", done, fps);
    }
    const int width = 30;
    // Capped at the total, so a low estimate cannot overfill the bar and make the dot count
    // negative.
    int filled = total_ > 0 ? static_cast<int>(width * (done < total_ ? done : total_) / total_) : 0;
    std::string bar = "[" + std::string(static_cast<size_t>(filled), '#') + std::string(width - filled, '.') + "]";
    // The padding wipes the remains of a longer earlier text.
    std::fprintf(stderr, "\r%s%-56s", bar.c_str(), tail);
    std::fflush(stderr);
    MarkStderrLineOpen();
}

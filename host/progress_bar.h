// A one-line progress bar on stderr: frames done, frames per second, time left.
#pragma once
#include <chrono>

class ProgressBar {
public:
    // total 0: unknown, the bar then shows only the count and the rate.
    explicit ProgressBar(long total);
    void Update(long done);  // redraws at most a few times per second
    void Finish(long done);  // the last state and a line end

private:
    void Draw(long done);

    long total_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

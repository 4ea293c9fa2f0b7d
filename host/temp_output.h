// An output file that appears under its name only when it is complete: the
// work goes to a temporary name in the same folder (same extension, so the
// format still follows the name) and is renamed on success. Failure, an
// exception or Ctrl-C leave nothing behind.
#pragma once
#include <string>

class TempOutput {
public:
    TempOutput() = default;
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;
    ~TempOutput() { Discard(); }

    // Creates the empty temporary file; false when the folder is not writable.
    bool Create(const std::string& finalPath, std::string* error);
    const std::string& Path() const { return tempPath_; }
    bool Commit(std::string* error);
    void Discard();

private:
    std::string finalPath_;
    std::string tempPath_;
};

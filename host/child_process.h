// A helper program (ffmpeg, ffprobe) started with fork and exec from an
// argument array, never through a shell, with optional pipes to its standard
// input and output. Its standard error is kept aside for the error message.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running is stopped: the caller has given up on it.
    ~ChildProcess();

    // argv[0] is looked up on PATH. False when it cannot be started.
    bool Start(const std::vector<std::string>& argv, bool pipeInput, bool pipeOutput, std::string* error);
    // Whole writes to the child's input; false once the child stopped reading.
    bool Write(const void* data, size_t size);
    void CloseInput();
    // Asks for pipes of about bytes each (at least 64 KiB), so that whole
    // frames cross in one go instead of in 64 KiB turns between the two
    // processes; where the system allows less, the pipes keep what they have.
    void GrowPipes(size_t bytes);
    // Reads up to size bytes, fewer only at the end of the child's output.
    size_t Read(void* data, size_t size);
    // Everything the child printed, read to the end.
    std::string ReadAll();
    // Waits for the child; its exit status, or -1 when a signal ended it.
    int Wait();
    // Everything the child wrote to its standard error so far.
    std::string ErrorText() const;
    // The last non-empty line of it.
    std::string LastErrorLine() const;

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    int status_ = -1;
};

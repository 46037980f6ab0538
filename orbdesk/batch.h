// The shell's batch loop: every selected input into one output format, with the progress text
// going to the owner window, and a final report of the files that failed. The ORB Shell runs
// it after its files dialog; `pixmill convert` runs it without a window.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pixmill {

struct BatchRequest {
    std::string inputDirectory;   // prefixed to every name as it stands ("" or ending in "/")
    std::vector<std::string> names;
    std::string outputDirectory;  // "" or ending in "/"
    std::string outputPattern;    // a name for one input, or a mask such as "*.D"
    std::string rememberedExtension;
    int outputType = 4;
    // Asked after every file: true ends the loop there, as a quit between files does (the
    // shell defers a close of its window during a batch this way).
    std::function<bool()> stopRequested;
    // Told the output of every file that converted, before the waiting messages are dispatched
    // (the shell shows it in its preview pane).
    std::function<void(const std::string& output)> written;
};

struct BatchOutcome {
    std::vector<std::string> failed;  // full input paths, in order
    bool quitRequested = false;       // a quit message arrived between two files, or a stop
    std::string lastWritten;          // the output of the last file that converted ("" none)
};

// The output path of one input under the shell's naming rules.
std::string OutputPathFor(const BatchRequest& request, const std::string& name);

// Runs the loop. Between files the task's waiting messages are dispatched; a quit message
// among them ends the loop after the current file (the caller then ends the program).
BatchOutcome RunBatch(const BatchRequest& request);

}  // namespace pixmill

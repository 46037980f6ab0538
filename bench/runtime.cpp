// The frame's fixed costs: the pump that tools call per line (and some readers per byte), and
// the formatter behind every progress line.
#include <benchmark/benchmark.h>

#include "platform/messages.h"
#include "pixmill/runtime/format.h"
#include "pixmill/runtime/output.h"

static void PumpMessagesEmptyQueue(benchmark::State& state) {
    platform::ResetMessaging();
    for (auto _ : state) pixmill::PumpMessages();
}
BENCHMARK(PumpMessagesEmptyQueue);

static void PumpMessagesWithHostHook(benchmark::State& state) {
    platform::ResetMessaging();
    platform::SetHostHook([] {});
    for (auto _ : state) pixmill::PumpMessages();
    platform::ResetMessaging();
}
BENCHMARK(PumpMessagesWithHostHook);

static void FormatProgressLine(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(pixmill::Format("line %4d of %d, %s\n", 123, 560, "dyuv"));
}
BENCHMARK(FormatProgressLine);

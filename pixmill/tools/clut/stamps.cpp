// LOADCLUT and STAMPIZE: the stamp services of the library for calling programs.
#include <cerrno>
#include <cstring>

#include "platform/messages.h"
#include "pixmill/image/image.h"
#include "pixmill/pixmill.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/runtime/output.h"
#include "pixmill/runtime/report.h"
#include "pixmill/tools/clut/stamp.h"

namespace pixmill {

namespace {

// Library state: the lookup from the last LOADCLUT and the buffer every STAMPIZE overwrites.
InverseClut g_stampLookup;
StampBuffer g_stamp{};

const std::uint8_t* Refuse(SourceError error) {
    ReportFailure(error);
    return nullptr;
}

const std::uint8_t* Stampize(const char* name) {
    // Without LOADCLUT there is nothing to map against.
    if (g_stampLookup.empty() || !name) return nullptr;
    ImageHandle image = ImageOpen(name);
    if (!image) return Refuse(SourceError::OpenError);
    // A picture without pixels has nothing to sample.
    if (ImageClassOf(*image) != ImageClass::Rgb888 || ImageWidth(*image) <= 0 || ImageHeight(*image) <= 0)
        return Refuse(SourceError::BadFileFormat);
    if (!ImageHoldsData(*image)) return Refuse(SourceError::ReadError);
    ToolBlock rgb = ToolAlloc(ImageBankSize(*image));
    if (!rgb) return Refuse(SourceError::NotEnoughMemory);
    if (ImageReadData(*image, rgb.bytes(), {}) < 0) return Refuse(SourceError::ReadError);
    SampleStamp(rgb.data(), std::size_t(ImageLineSize(*image)), ImageWidth(*image), ImageHeight(*image), g_stampLookup,
                g_stamp.data());
    return g_stamp.data();
}

}  // namespace

}  // namespace pixmill

extern "C" {

int16_t LOADCLUT(void) {
    using namespace pixmill;
    InverseClut lookup;
    switch (BuildStampLookup(lookup)) {
    case InverseClutStatus::Built:
        g_stampLookup = std::move(lookup);
        return 0;
    case InverseClutStatus::QueueNoMemory: ToolFprintf(nullptr, kVmaxMessage); return -1;
    default: {
        // Reported as ToolPerror does, without ending anything: this is no tool.
        const int error = errno;
        ToolPrintf("%s\n", "stampize");
        ToolPrintf("%s\n", std::strerror(error));
        platform::PostMessage(platform::HWND_BROADCAST, platform::WM_NULL, 0, 0);
        return -1;
    }
    }
}

const uint8_t* STAMPIZE(const char* name) { return pixmill::Stampize(name); }

}  // extern "C"

// The edit steps of `tvx convert`. Each family of operations registers its
// steps from a file of its own in this folder:
//
//   static const tvxtool::StepRegistration kGeometrySteps({
//       {"--rotate", "90|180|270", "turn the page anticlockwise", &ApplyRotate},
//   });
//
// `tvx convert` applies the steps in the order they are given and lists
// every registered step in its --help.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tvx.h"

namespace tvxtool {

// What a step works on, and the words of the command line after its own.
class StepContext {
public:
    StepContext(TVX_IMAGE image, int32_t page, int argc, char** argv, int next)
        : image(image), page(page), argc_(argc), argv_(argv), next_(next) {}

    TVX_IMAGE image;
    // The page being converted, or -1 for every page of the image.
    int32_t page;
    // Set by a step whose argument does not parse, or that fails for a
    // reason its result code does not tell; printed with the step's option.
    std::string error;

    // Takes the next word of the command line when it is `flag`: modifiers
    // such as "--dither" after "--colors 16".
    bool TakeFlag(const char* flag);
    // Takes the next word of the command line when `accepts` says it
    // belongs to this step (an optional argument); null otherwise.
    const char* TakeWordIf(bool (*accepts)(const char* word));
    // The index of the first word not yet taken.
    int Next() const { return next_; }

private:
    int argc_;
    char** argv_;
    int next_;
};

// A step's function: a TVX_RESULT from the library (a failure ends the
// conversion), or kStepUsage when the argument is malformed (exit code 2).
constexpr TVX_RESULT kStepUsage = 0x7FFFFFFF;
using StepFunction = TVX_RESULT (*)(StepContext& context, const char* argument);

struct ConvertStep {
    const char* option;    // "--rotate"
    const char* argument;  // the argument's shape for --help, or nullptr for a step without one
    const char* help;      // one line for --help
    StepFunction apply;
};

// Every registered step, in registration order.
std::vector<ConvertStep>& ConvertSteps();
// The step of an option, or null.
const ConvertStep* FindConvertStep(const std::string& option);

struct StepRegistration {
    StepRegistration(std::initializer_list<ConvertStep> steps) {
        for (const ConvertStep& s : steps) ConvertSteps().push_back(s);
    }
};

}  // namespace tvxtool

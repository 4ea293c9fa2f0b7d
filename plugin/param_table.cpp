/*
 * Returns a parameter's labels, falling back to the head-way list when its row has none or the
 * index is past the table.
 */
#include "plugin/param_table.h"

const char* const* OptionLabels(uint32_t index, int* count) {
    const OptionList& own = index < kParamCount ? kParamTable[index].options : OptionList{};
    const OptionList list = own.count > 0 ? own : ParamRows::Options(ParamRows::kHeadWays);
    *count = list.count;
    return list.labels;
}

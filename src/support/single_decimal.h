#pragma once
// A 32-bit value handed on to a place that keeps doubles (a workbook's cells).

namespace duvra::support {

// The double of the shortest decimal that reads back as the same float (104.15f gives 104.15,
// not 104.1500015258789), so that a reader of doubles sees the number the record holds and
// nothing of its binary form. Not finite: the value itself.
double SingleAsDecimal(float value);

}  // namespace duvra::support

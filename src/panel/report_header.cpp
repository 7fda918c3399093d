/*
 * Turns the design criteria into short captions, each a prefix, a value and sometimes a unit.
 * Slots 0 to 9 hold one row and slots 10 to 19 the matching entries of the other, so an entry and
 * its partner are 10 apart; slot 20 is the drawing name and slot 21 the date. The helpers for
 * population, infiltration and inflow write through references into the caller's array, so a
 * caption they don't set keeps its earlier text.
 */
#include "panel/report_header.h"

#include "support/numbers.h"

namespace duvra::panel {

namespace {

// Criteria records hold 32-bit values; a caption shows the plain text of the stored value, and
// a text criterion read from a workbook as it is.
std::string Value(const model::CriteriaNumber& number) {
  // Text is returned before any number conversion, so what was typed in the workbook appears
  // unchanged.
  if (const std::string* text = number.Text()) return *text;
  // Narrowing to float first makes the text follow the 32-bit value and not the extra digits of a
  // double.
  return support::NumberText(static_cast<float>(model::Num(number)),
                             support::NumberTextStyle{.leadingZero = true});
}

void PopulationCaption(int16_t mode, std::string& caption) {
  switch (mode) {
    case 1: caption = "Den"; break;
    case 2: caption = "Pop"; break;
    case 3: caption = "P=Curve"; break;
    case 4: caption = "TotalP"; break;
    default: break;
  }
}

void InfiltrationCaptions(const model::ProjectCriteria& c, std::string& first, std::string& end) {
  const std::string firstValue = "I=" + Value(c.infiltrationFirst);
  const std::string endValue = "I=" + Value(c.infiltrationEnd);
  // One type governs both captions, so the two infiltration slots change together or not at all.
  switch (c.infiltrationType) {
    case 1:
      first = firstValue + "m3/km/d";
      end = endValue + "m3/km/d";
      break;
    case 2:
      first = firstValue + "m3/d-km/d";
      end = endValue + "m3/d/km/d";
      break;
    case 3:
      first = firstValue + "Curve";
      end = "I=Curve";
      break;
    case 4:
      first = firstValue + "Lpcd";
      end = endValue + "lpcd";
      break;
    default: break;
  }
}

void InflowCaptions(const model::ProjectCriteria& c, std::string& first, std::string& end) {
  // The stored inflow type is a number; only the whole modes 1..4 have captions.
  const double type = model::Num(c.inflowType);
  const std::string firstValue = "If=" + Value(c.inflowFirst);
  const std::string endValue = "If=" + Value(c.inflowEnd);
  // The type is compared as a double without rounding: 2.5 matches no branch, and both captions
  // stay as they were.
  if (type == 1) {
    first = firstValue + "m3/ha";
    end = endValue + "m3/ha";
  } else if (type == 2) {
    first = firstValue + "%Avg";
    end = endValue + "%Avg";
  } else if (type == 3) {
    first = firstValue + "Lpcd";
    end = endValue + "lpcd";
  } else if (type == 4) {
    first = firstValue + "%Peack";
    end = endValue + "%Peak";
  }
}

}  // namespace

HeaderCaptions InitialHeaderCaptions() {
  HeaderCaptions captions;
  // A single blank, not an empty string, stands in each slot until a write replaces it.
  captions.fill(" ");
  return captions;
}

// Pass the same array on repeated calls, since the captions that are left alone show what an
// earlier call or InitialHeaderCaptions put there.
void WriteReportHeader(const HeaderSource& source, HeaderCaptions& captions) {
  const auto& c = source.criteria;
  captions[0] = "LPCD1=" + Value(c.lpcd1);
  captions[10] = "LPCD2=" + Value(c.lpcd2);
  captions[1] = "%1=" + Value(c.connect1);
  captions[11] = "%2=" + Value(c.connect2);
  captions[2] = "Pf1=" + Value(c.peakFactor1);
  captions[12] = "Pf2=" + Value(c.peakFactor2);
  PopulationCaption(c.population1Type, captions[3]);
  PopulationCaption(c.population2Type, captions[13]);
  InfiltrationCaptions(c, captions[4], captions[14]);
  InflowCaptions(c, captions[5], captions[15]);
  captions[6] = "A1=" + Value(c.stormA1);
  captions[16] = "A2=" + Value(c.stormA2);
  captions[7] = "B1=" + Value(c.stormB1);
  captions[17] = "B2=" + Value(c.stormB2);
  captions[8] = "c1=" + Value(c.stormC1);
  captions[18] = "c2=" + Value(c.stormC2);
  captions[9] = "C =" + Value(c.runoffC);
  captions[19] = "AreaC=" + Value(c.areaCoef);
  if (!source.excelMode) captions[20] = source.drawingName;
  captions[21] = "Date=" + source.lastSetDate;
}

}  // namespace duvra::panel

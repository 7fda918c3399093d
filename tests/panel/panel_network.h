#pragma once
// Drawings for the panel's command tests, built in code: a chain of numbered sewer lines with
// ground levels in z, each with its SEWER record, as Edit and Match leave them.

#include "cad/application.h"
#include "cad/document.h"
#include "cad/entity.h"

#include <string>

namespace duvra::panel::testing {

inline cad::XData MaaRecord(int number) {
  cad::XData r;
  r.Append(1001, cad::Value("MAA"));
  r.Append(1040, cad::Value(static_cast<double>(number)));
  for (int i = 2; i <= 7; ++i) r.Append(1040, cad::Value(0.0));
  r.Append(1000, cad::Value("0"));
  r.Append(1040, cad::Value(0.0));
  r.Append(1000, cad::Value("0"));
  return r;
}

// 21 items: from, to, qAdd, area1, area2, pop1, pop2, lateral, diameter, slope, minCover,
// item 12, diaOption, invertUp, status and the rest 0.
inline cad::XData SewerRecord(int number, double qAdd) {
  cad::XData r;
  r.Append(1001, cad::Value("SEWER"));
  r.Append(1000, cad::Value("MH" + std::to_string(number)));
  r.Append(1000, cad::Value("MH" + std::to_string(number + 1)));
  for (double v : {qAdd, 1.0, 1.5, 50.0, 60.0}) r.Append(1040, cad::Value(v));
  r.Append(1000, cad::Value("01"));
  for (double v : {0.0, 0.0, 1.2, 0.0, 3.0, 0.0}) r.Append(1040, cad::Value(v));
  r.Append(1000, cad::Value(""));
  for (int i = 0; i < 4; ++i) r.Append(1040, cad::Value(0.0));
  r.Append(1000, cad::Value("0"));
  return r;
}

// A new active drawing with `count` lines in a chain falling 0.4 m per 40 m line, on "sewer".
inline cad::Document& AddChainDrawing(cad::Application& application, int count,
                                      const std::string& layer = "sewer") {
  cad::Document* active = application.ActiveDocumentOrNull();
  cad::Document& document = active != nullptr ? *active : application.Documents().Add();
  application.SetActiveDocument(document);
  document.Layers().Add(layer);
  cad::Block& model = document.ModelSpace();
  for (int i = 1; i <= count; ++i) {
    const double x = 40.0 * (i - 1);
    const double ground = 100.0 - 0.4 * (i - 1);
    cad::Line& line = model.AddLine({x, 0, ground}, {x + 40.0, 0, ground - 0.4});
    line.SetLayer(layer);
    line.SetXData(MaaRecord(i));
    line.SetXData(SewerRecord(i, 2.0));
  }
  return document;
}

// What the Project command stores: water use and the minimum cover on the marker text of a
// prepared drawing, whose default records leave the minimum cover at 0.
inline void SetDesignCriteria(cad::Document& document) {
  for (cad::Entity* text : document.EntitiesOfTypeAndLayer({cad::EntityTypeFromDxfName("TEXT")},
                                                           &document.Layers().Item("DUVRA"))) {
    cad::XData criteria = text->GetXData("Criteria");
    if (!criteria.Present()) continue;
    criteria.values[1] = cad::Value(150.0);  // lpcd1
    criteria.values[2] = cad::Value(200.0);  // lpcd2
    criteria.values[6] = cad::Value(1.0);    // loadFactor
    criteria.values[7] = cad::Value(1.2);    // minCover
    criteria.values[8] = cad::Value(0.6);    // minVelocity
    text->SetXData(criteria);
  }
}

}  // namespace duvra::panel::testing

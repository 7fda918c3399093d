/*
 * Sets the criteria, the sheet layout and the line table to a fixed starting state, with neutral
 * or working values in place of whatever was there before.
 */
#include "catalogue/project_defaults.h"

namespace duvra::catalogue {

void ResetProjectDefaults(model::ProjectCriteria& criteria, model::SettingsTables& settings,
                          model::NetworkTables& network) {
  settings.sheetLayoutType = 1;
  criteria.projectName.clear();
  criteria.designerName.clear();
  criteria.projectDate.clear();
  // Factors are numbered from 1; element 0 is left alone.
  for (int k = 1; k <= 6; ++k) criteria.factorRow1[k] = 1.0;
  criteria.connect1 = 100.0;
  criteria.connect2 = 100.0;
  criteria.nVariable = "N";
  criteria.population1Type = 1;
  criteria.population2Type = 1;
  criteria.titleLine4.clear();
  criteria.groundWaterLevel = 0.0;
  criteria.excelInflow = 0.0;
  criteria.minCover = 0.0;
  criteria.mhHeadloss = 0.0;
  criteria.minVelocity = 0.6;
  criteria.stormC1 = 0.0;
  criteria.stormC2 = 0.0;
  for (int k = 1; k <= 6; ++k) criteria.factorRow2[k] = 1.0;
  criteria.minHD = 0.3;
  // The list holds pointers so that the loop writes to the members themselves. Each becomes a set
  // 0, which differs from an unset criterion.
  for (model::CriteriaNumber* value :
       {&criteria.returnPeriod, &criteria.stormA1, &criteria.stormB1, &criteria.runoffC,
        &criteria.minConcTime, &criteria.inletTime, &criteria.areaCoef, &criteria.midConcTime,
        &criteria.stormA2, &criteria.stormB2}) {
    *value = 0.0;
  }
  network.lineCount = 1;
  if (network.sewerLines.size() < 2) network.sewerLines.resize(2);
}

}  // namespace duvra::catalogue

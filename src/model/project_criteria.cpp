#include "model/project_criteria.h"

#include "support/numbers.h"

namespace duvra::model {

CriteriaNumber CriteriaNumber::FromText(std::string text) {
  CriteriaNumber value(support::Val(text));
  value.isText_ = true;
  value.text_ = std::move(text);
  return value;
}

}  // namespace duvra::model

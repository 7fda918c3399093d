/*
 * Swaps the document's active layer for a scope.
 */
#include "cad/making_on_layer.h"

#include "cad/document.h"

namespace duvra::cad {

MakingOnLayer::MakingOnLayer(Document& document, Layer& layer)
    : document_(document), earlier_(document.ActiveLayer()) {
  // earlier_ is already read by now, so the destructor restores the right layer.
  document_.SetActiveLayer(layer);
}

MakingOnLayer::~MakingOnLayer() { document_.SetActiveLayer(earlier_); }

}  // namespace duvra::cad

#pragma once
// Entities made on a layer from the start, for commands that make many on one layer.

namespace duvra::cad {

class Document;
class Layer;

// Entities made while one lives are made on `layer` from the start, rather than moved there after
// each is made (a change that costs an index update per entity): the document's active layer is
// `layer` meanwhile and the earlier one again after, also when the making throws. Not for inserts
// of blocks with attributes: their attributes would take the layer too.
class MakingOnLayer {
 public:
  MakingOnLayer(Document& document, Layer& layer);
  ~MakingOnLayer();
  MakingOnLayer(const MakingOnLayer&) = delete;
  MakingOnLayer& operator=(const MakingOnLayer&) = delete;

 private:
  Document& document_;
  Layer& earlier_;
};

}  // namespace duvra::cad

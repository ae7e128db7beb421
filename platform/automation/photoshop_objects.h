// The automation objects of the simulated image editor, as the server
// hands them out (internal to the server; clients use photoshop.h).
#pragma once

#include <memory>

#include "platform/automation/object.h"
#include "platform/automation/photoshop_model.h"

namespace platform::automation::photoshop {

// Every object of the editor: raises the model's injected faults.
class EditorObject : public DispatchObject {
 public:
  using DispatchObject::DispatchObject;

 protected:
  void BeforeInvoke(DispId id, InvokeKind kind) override;
};

ObjectPtr MakeDocuments();
ObjectPtr MakePreferences();
ObjectPtr MakeDocument(std::shared_ptr<DocumentModel> document);
ObjectPtr MakeLayers(std::shared_ptr<DocumentModel> document);
ObjectPtr MakeLayer(std::shared_ptr<LayerModel> layer, std::shared_ptr<DocumentModel> document);
ObjectPtr MakeSolidColor(std::shared_ptr<RgbColor> color);

}  // namespace platform::automation::photoshop

// Describes the open document in the output panel, as XML that the Flash
// grader reads: the document, its timeline's layers and frames, and the
// elements of every key frame with their places, sizes and kinds.
var doc = fl.getDocumentDOM();
fl.outputPanel.clear();
function quote(text) {
  return String(text).replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
}
function describeElement(e) {
  var line = '      <element type="' + quote(e.elementType) + '" name="' + quote(e.name) + '"';
  line += ' left="' + e.left + '" top="' + e.top + '" width="' + e.width + '" height="' + e.height + '"';
  if (e.elementType == "text") line += ' text="' + quote(e.getTextString()) + '"';
  if (e.elementType == "instance") line += ' symbol="' + quote(e.libraryItem.name) + '"';
  fl.outputPanel.trace(line + '/>');
}
function describeFrame(f, index) {
  if (f.startFrame != index) return;
  fl.outputPanel.trace('    <frame index="' + index + '" duration="' + f.duration + '" tween="' +
                       quote(f.tweenType) + '" label="' + quote(f.name) + '">');
  for (var k = 0; k < f.elements.length; k++) describeElement(f.elements[k]);
  fl.outputPanel.trace('    </frame>');
}
function describeLayer(layer) {
  fl.outputPanel.trace('  <layer name="' + quote(layer.name) + '" type="' + quote(layer.layerType) +
                       '" visible="' + layer.visible + '" locked="' + layer.locked + '">');
  for (var i = 0; i < layer.frames.length; i++) describeFrame(layer.frames[i], i);
  fl.outputPanel.trace('  </layer>');
}
fl.outputPanel.trace('<?xml version="1.0" encoding="UTF-8"?>');
fl.outputPanel.trace('<DOMDocument name="' + quote(doc.name) + '" width="' + doc.width + '" height="' +
                     doc.height + '" frameRate="' + doc.frameRate + '" backgroundColor="' +
                     quote(doc.backgroundColor) + '">');
var timeline = doc.getTimeline();
for (var n = 0; n < timeline.layers.length; n++) describeLayer(timeline.layers[n]);
for (var s = 0; s < doc.library.items.length; s++) {
  var item = doc.library.items[s];
  fl.outputPanel.trace('  <symbol name="' + quote(item.name) + '" type="' + quote(item.itemType) + '"/>');
}
fl.outputPanel.trace('</DOMDocument>');

// Fits every picture of the page into the printed page's area.
function AdjustAllImageSize(maxWidth, maxHeight) {
    var images = document.images;
    for (var i = 0; i < images.length; ++i) {
        var image = images[i];
        if (image.width < maxWidth && image.height < maxHeight)
            continue;
        var widthRatio = image.width / maxWidth;
        var heightRatio = image.height / maxHeight;
        if (widthRatio > heightRatio) {
            image.width = maxWidth;
            image.height = image.height / widthRatio;
        } else {
            image.width = image.width / heightRatio;
            image.height = maxHeight;
        }
    }
}

// The mail's subject and header above its text, as text nodes (they come
// from the mail: never markup), each line a line.
function orvanaInsertPrintHeading(subject, header) {
  function block(text, after) {
    var div = document.createElement('div');
    div.appendChild(document.createElement('br'));
    text.split('\n').forEach(function (line, i) {
      if (i) div.appendChild(document.createElement('br'));
      div.appendChild(document.createTextNode(line));
    });
    for (var i = 0; i < after; ++i) div.appendChild(document.createElement('br'));
    return div;
  }
  var body = document.body || document.documentElement;
  body.insertBefore(block(header, 2), body.firstChild);
  body.insertBefore(block(subject, 1), body.firstChild);
}

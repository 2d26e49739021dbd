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

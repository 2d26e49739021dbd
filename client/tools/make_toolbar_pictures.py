#!/usr/bin/env python3
"""Draws the main tool bar's pictures that client/tools/make_list_pictures.py
does not: 50 x 46 RGBA PNGs into client/res/rs/mainframe, the symbol in the
top 22 pixels (the button's text goes under it), in the tool bar's blue.

    client/tools/make_toolbar_pictures.py     # rewrites the pictures
"""
from make_list_pictures import arc, polygon, rgb, stroke, write_all

WIDTH, HEIGHT = 50, 46
BLUE = '#2e7bcf'


def funnel(colour):
    """A filter funnel with a sorting arrow beside its spout."""
    outline = [(16.5, 4.5), (33.5, 4.5), (27.0, 12.0), (27.0, 18.5), (23.0, 20.5), (23.0, 12.0)]
    return [(stroke(outline, 1.8, closed=True), rgb(colour), 1.0),
            (polygon([(18.5, 6.0), (31.5, 6.0), (27.5, 10.5), (22.5, 10.5)]), rgb(colour), 0.45),
            (stroke([(31.0, 14.0), (31.0, 20.0)], 1.6), rgb(colour), 1.0),
            (polygon([(28.5, 18.0), (33.5, 18.0), (31.0, 21.5)]), rgb(colour), 1.0)]


def attachment_stack(colour):
    """Two sheets, one over the other, with a paper clip on the front one."""
    back = [(21.5, 3.5), (33.5, 3.5), (33.5, 17.5), (21.5, 17.5)]
    front = [(17.0, 7.0), (29.0, 7.0), (29.0, 21.0), (17.0, 21.0)]
    clip = ([(25.6, 9.5), (25.6, 16.2)] + arc(24.0, 16.2, 1.6, 0, 180)[1:] + [(22.4, 8.6)]
            + arc(24.9, 8.6, 2.5, 180, 360)[1:] + [(27.4, 17.0)])
    return [(stroke(back, 1.4, closed=True), rgb(colour), 0.55),
            (polygon(front), rgb('#ffffff'), 1.0),
            (stroke(front, 1.6, closed=True), rgb(colour), 1.0),
            (stroke(clip, 1.2), rgb(colour), 1.0)]


def save_all(colour):
    """Two sheets with an arrow down into a tray."""
    back = [(22.5, 3.5), (31.5, 3.5), (31.5, 13.5), (22.5, 13.5)]
    front = [(18.5, 5.5), (27.5, 5.5), (27.5, 15.5), (18.5, 15.5)]
    tray = [(16.5, 15.0), (16.5, 20.5), (33.5, 20.5), (33.5, 15.0)]
    return [(stroke(back, 1.3, closed=True), rgb(colour), 0.55),
            (polygon(front), rgb('#ffffff'), 1.0),
            (stroke(front, 1.5, closed=True), rgb(colour), 1.0),
            (stroke([(23.0, 8.0), (23.0, 14.5)], 1.6), rgb(colour), 1.0),
            (polygon([(20.0, 12.5), (26.0, 12.5), (23.0, 16.5)]), rgb(colour), 1.0),
            (stroke(tray, 1.6), rgb(colour), 1.0)]


PICTURES = {
    'mainframe/action bar_icon_filter rules.png': funnel(BLUE),
    'mainframe/icon_attachmentm_normal.png': attachment_stack(BLUE),
    'mainframe/icon_save_all_normal.png': save_all(BLUE),
}


def main():
    write_all(PICTURES, WIDTH, HEIGHT)


if __name__ == '__main__':
    main()

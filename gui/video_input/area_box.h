#pragma once
// Area zoom: a box dragged on a cell (or a click) as the region of the shown
// picture the camera should zoom into. Pure geometry in client pixels.

struct BoxPoint {
    int x = 0, y = 0;
};

// The region as on_area_zoom takes it: centre cx, cy in -1..1 of the picture
// (left/top -1, right/bottom +1), width and height as fractions of it; w = h = 0
// re-centres without zooming.
struct AreaZoomBox {
    bool send = false;  // false: the panel is too small or the picture's aspect unknown
    float cx = 0, cy = 0, w = 0, h = 0;
};

// From the press point p0 and the release point p1 on a panelWidth x
// panelHeight panel showing a picture of the given aspect (width / height of
// the frame the cell shows now), placed as letterboxRect places it. The box is
// clipped to the picture; a box narrower or lower than 5 % of the picture
// counts as a click at p1.
AreaZoomBox areaZoomBox(int panelWidth, int panelHeight, float aspect, bool stretch, BoxPoint p0, BoxPoint p1);

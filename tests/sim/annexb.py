"""H.264 / H.265 Annex B streams cut into NAL units and access units."""


def nal_starts(data):
    """Offsets of the start codes (3 or 4 bytes) of an Annex B stream."""
    starts = []
    i = 0
    n = len(data)
    while True:
        i = data.find(b"\x00\x00\x01", i)
        if i < 0 or i + 3 >= n:
            return starts
        starts.append(i - 1 if i > 0 and data[i - 1] == 0 else i)
        i += 3


def opens_access_unit(nal, hevc, have_slice):
    """True when this NAL unit (start code stripped) begins a new access unit,
    given whether the current one already holds a slice: a delimiter always
    does; parameter sets and SEI do after a slice; so does a slice that is the
    first of its picture. Works for streams without access unit delimiters."""
    if hevc:
        if len(nal) < 3:
            return False
        kind = (nal[0] >> 1) & 0x3F
        if kind == 35:
            return True
        if kind < 32:
            return have_slice and bool(nal[2] & 0x80)  # first_slice_segment_in_pic_flag
        return have_slice and kind in (32, 33, 34, 39)
    if len(nal) < 2:
        return False
    kind = nal[0] & 0x1F
    if kind == 9:
        return True
    if 1 <= kind <= 5:
        return have_slice and bool(nal[1] & 0x80)  # first_mb_in_slice == 0
    return have_slice and kind in (6, 7, 8)


def is_slice(nal, hevc):
    if not nal:
        return False
    return ((nal[0] >> 1) & 0x3F) < 32 if hevc else 1 <= (nal[0] & 0x1F) <= 5


def split_annexb(data, hevc):
    """Splits an Annex B stream into access units (one picture each)."""
    starts = nal_starts(data)
    if not starts:
        return [data]
    units = []
    unit_start = starts[0]
    have_slice = False
    for k, start in enumerate(starts):
        end = starts[k + 1] if k + 1 < len(starts) else len(data)
        body = data[start:end].lstrip(b"\x00")[1:]  # after the start code
        if opens_access_unit(body, hevc, have_slice) and start > unit_start:
            units.append(data[unit_start:start])
            unit_start = start
            have_slice = False
        have_slice = have_slice or is_slice(body, hevc)
    units.append(data[unit_start:])
    return units

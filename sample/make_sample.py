#!/usr/bin/env python3
"""Writes sample.pdf: the document that `make run` opens.

Three pages in a two-level page tree, a Japanese title in UTF-16BE, dates with a
zone, an open action on page 2 and a few view settings. Run it again only to
change the sample; the PDF itself is committed.
"""
import pathlib


def utf16_hex(text):
    return "<FEFF" + text.encode("utf-16-be").hex().upper() + ">"


def page_content(number):
    text = f"BT /F1 24 Tf 72 720 Td (PDF Paravel sample - page {number}) Tj ET\n" \
           "BT /F1 12 Tf 72 690 Td (Open the document properties to see the title, dates and view.) Tj ET\n"
    return text.encode("ascii")


def build():
    objects = {}
    objects[1] = (b"<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines /PageLayout /OneColumn\n"
                  b"/OpenAction [6 0 R /XYZ null null 1.25]\n"
                  b"/ViewerPreferences << /DisplayDocTitle true /FitWindow true >> >>")
    objects[2] = b"<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 3 /MediaBox [0 0 595.276 841.89] >>"
    objects[3] = b"<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 6 0 R] /Count 2 >>"
    pages = {4: 1, 6: 2, 7: 3}
    content_numbers = {4: 10, 6: 11, 7: 12}
    for page, number in pages.items():
        parent = 3 if page in (4, 6) else 2
        objects[page] = (f"<< /Type /Page /Parent {parent} 0 R /Resources << /Font << /F1 5 0 R >> >> "
                         f"/Contents {content_numbers[page]} 0 R >>").encode("ascii")
        data = page_content(number)
        objects[content_numbers[page]] = (f"<< /Length {len(data)} >>\nstream\n".encode("ascii") + data +
                                          b"endstream")
    objects[5] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    info = ("<< /Title " + utf16_hex("PDF Paravel サンプル文書") +
            " /Author " + utf16_hex("見本 太郎") +
            " /Subject (Sample document)"
            " /Keywords (PDF, sample, properties)"
            " /Creator (make_sample.py)"
            " /Producer (PDF Paravel sample builder)"
            " /CreationDate (D:20261201093000+09'00')"
            " /ModDate (D:20261210180500+09'00') >>")
    objects[8] = info.encode("ascii")

    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += f"{number} 0 obj\n".encode("ascii") + objects[number] + b"\nendobj\n"
    size = max(objects) + 1
    xref = len(out)
    out += f"xref\n0 {size}\n".encode("ascii")
    out += b"0000000000 65535 f \n"
    for number in range(1, size):
        if number in offsets:
            out += f"{offsets[number]:010d} 00000 n \n".encode("ascii")
        else:
            out += b"0000000000 65535 f \n"
    out += f"trailer\n<< /Size {size} /Root 1 0 R /Info 8 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode("ascii")
    return bytes(out)


if __name__ == "__main__":
    pathlib.Path(__file__).with_name("sample.pdf").write_bytes(build())

#!/usr/bin/env python3
"""Draws the demo media of the sandbox into sandbox/media/demo/.

Run once by hand; the build does not need it: the files it made are committed. Pictures are
drawn here and written as PNG with zlib; JPEG, WEBP and the videos go through gst-launch-1.0
(gstreamer1.0-tools), the spoken audio through espeak-ng and sox.
"""
import math
import os
import struct
import subprocess
import tempfile
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo")

# 5x7 bitmap font, enough for the demo's labels.
FONT = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": [".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
    "-": [".....", ".....", ".....", "#####", ".....", ".....", "....."],
    ".": [".....", ".....", ".....", ".....", ".....", ".##..", ".##.."],
    ",": [".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."],
    ":": [".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."],
    "/": ["....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."],
    "%": ["##..#", "##..#", "...#.", "..#..", ".#...", "#..##", "#..##"],
    "$": ["..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."],
    "!": ["..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."],
    "#": [".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."],
}


class Canvas:
    def __init__(self, w, h, color=(255, 255, 255, 255)):
        self.w, self.h = w, h
        self.px = bytearray(bytes(color) * (w * h))

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 4
            a = c[3] / 255.0 if len(c) > 3 else 1.0
            if a >= 1.0:
                self.px[i:i + 4] = bytes((c[0], c[1], c[2], 255))
            else:
                for k in range(3):
                    self.px[i + k] = int(self.px[i + k] * (1 - a) + c[k] * a)
                self.px[i + 3] = max(self.px[i + 3], int(a * 255))

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.put(x, y, c)

    def gradient(self, top, bottom):
        for y in range(self.h):
            t = y / max(1, self.h - 1)
            c = tuple(int(top[k] * (1 - t) + bottom[k] * t) for k in range(3)) + (255,)
            row = bytes(c) * self.w
            self.px[y * self.w * 4:(y + 1) * self.w * 4] = row

    def circle(self, cx, cy, r, c, ring=0, upper_half=False):
        for y in range(int(cy - r) - 1, int(cy + 1 if upper_half else cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if d <= r and (ring == 0 or d >= r - ring):
                    self.put(x, y, c)

    def rounded(self, x0, y0, x1, y1, r, c):
        # Pixel by pixel, so that a translucent colour covers every pixel once.
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                dx = max(x0 + r - x, 0, x - (x1 - r - 1))
                dy = max(y0 + r - y, 0, y - (y1 - r - 1))
                if dx * dx + dy * dy <= r * r:
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            self.rect(int(x - width / 2), int(y - width / 2), int(x + width / 2) + 1, int(y + width / 2) + 1, c)

    def text(self, x, y, s, scale, c):
        for ch in s.upper():
            glyph = FONT.get(ch, FONT[" "])
            for gy, row in enumerate(glyph):
                for gx, bit in enumerate(row):
                    if bit == "#":
                        self.rect(x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, c)
            x += 6 * scale

    def text_centered(self, y, s, scale, c):
        self.text((self.w - (6 * len(s) - 1) * scale) // 2, y, s, scale, c)

    def png(self, path, alpha=False):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            row = self.px[y * self.w * 4:(y + 1) * self.w * 4]
            if alpha:
                raw += row
            else:
                raw += bytes(b for i, b in enumerate(row) if i % 4 != 3)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6 if alpha else 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                    + chunk(b"IEND", b""))

    def rgb(self):
        return bytes(b for i, b in enumerate(self.px) if i % 4 != 3)


def gst(*args):
    subprocess.run(["gst-launch-1.0", "-q", *args], check=True)


def to_jpeg(canvas, name, quality=80):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.png")
        canvas.png(src)
        gst("filesrc", f"location={src}", "!", "pngdec", "!", "videoconvert", "!", "jpegenc", f"quality={quality}",
            "!", "filesink", f"location={os.path.join(OUT, name)}")


def to_webp(canvas, name):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.png")
        canvas.png(src, alpha=True)
        gst("filesrc", f"location={src}", "!", "pngdec", "!", "videoconvert", "!", "video/x-raw,format=RGBA", "!",
            "webpenc", "quality=80", "!", "filesink", f"location={os.path.join(OUT, name)}")


WHITE = (255, 255, 255, 255)
INDIGO = (30, 27, 75, 255)
GREEN = (5, 122, 85, 255)


def product():
    c = Canvas(640, 480)
    c.gradient((224, 231, 255), (165, 180, 252))
    c.rounded(150, 90, 490, 390, 40, (255, 255, 255, 120))
    c.circle(320, 230, 110, INDIGO, ring=22, upper_half=True)  # headband
    c.rounded(188, 215, 248, 330, 22, INDIGO)          # ear cups
    c.rounded(392, 215, 452, 330, 22, INDIGO)
    c.rounded(198, 228, 238, 318, 14, (99, 102, 241, 255))
    c.rounded(402, 228, 442, 318, 14, (99, 102, 241, 255))
    c.text_centered(30, "FONE ZARVI PRO", 5, INDIGO)
    c.rounded(200, 405, 440, 455, 12, GREEN)
    c.text_centered(415, "R$ 299,90", 4, WHITE)
    to_jpeg(c, "fone-zarvi-pro.jpg")


def offer():
    c = Canvas(480, 480)
    c.gradient((254, 215, 170), (251, 113, 133))
    for i in range(0, 480, 40):
        c.line(i, 0, i + 120, 480, (255, 255, 255, 40), width=8)
    c.rounded(60, 110, 420, 300, 28, (255, 255, 255, 235))
    c.text_centered(135, "OFERTA", 9, (190, 18, 60, 255))
    c.text_centered(215, "-20%", 10, INDIGO)
    c.text_centered(340, "SO ATE SEXTA!", 4, WHITE)
    c.text_centered(400, "CUPOM: ZARVI20", 4, INDIGO)
    c.png(os.path.join(OUT, "oferta-20.png"))


def receipt():
    c = Canvas(400, 560, (229, 231, 235, 255))
    c.rect(40, 30, 360, 530, WHITE)
    for x in range(40, 360, 20):                       # torn edge
        c.circle(x + 10, 530, 9, (229, 231, 235, 255))
    c.text_centered(60, "COMPROVANTE", 4, INDIGO)
    c.text_centered(110, "PAGAMENTO PIX", 3, (75, 85, 99, 255))
    c.line(70, 150, 330, 150, (209, 213, 219, 255), width=2)
    rows = [("PEDIDO", "#4821"), ("DATA", "14/12/2026"), ("HORA", "09:41"), ("VALOR", "R$ 149,90")]
    y = 180
    for label, value in rows:
        c.text(70, y, label, 2, (107, 114, 128, 255))
        c.text(330 - (6 * len(value) - 1) * 2, y, value, 2, INDIGO)
        y += 40
    c.line(70, 350, 330, 350, (209, 213, 219, 255), width=2)
    c.circle(200, 420, 38, GREEN)
    c.line(182, 420, 196, 436, WHITE, width=6)
    c.line(196, 436, 222, 404, WHITE, width=6)
    c.text_centered(475, "APROVADO", 3, GREEN)
    to_jpeg(c, "comprovante-pix.jpg", quality=75)


def damaged_box():
    c = Canvas(640, 480)
    c.gradient((203, 213, 225), (148, 163, 184))
    c.rect(0, 380, 640, 480, (120, 113, 108, 255))    # floor
    c.rect(170, 170, 470, 400, (180, 130, 80, 255))   # box front
    c.rect(170, 130, 470, 170, (205, 155, 100, 255))  # lid
    c.rect(305, 130, 335, 400, (230, 200, 150, 255))  # tape
    pts = [(230, 200), (260, 240), (240, 280), (280, 330), (262, 380)]
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):     # the dent
        c.line(x0, y0, x1, y1, (90, 60, 30, 255), width=5)
    c.circle(400, 300, 40, (150, 105, 60, 255))
    c.text_centered(30, "CAIXA AMASSADA", 5, (127, 29, 29, 255))
    to_jpeg(c, "caixa-amassada.jpg", quality=72)


def sticker():
    c = Canvas(512, 512, (0, 0, 0, 0))
    c.circle(256, 230, 190, WHITE)                     # white sticker border
    c.circle(256, 230, 172, (250, 204, 21, 255))
    c.circle(196, 190, 22, INDIGO)
    c.circle(316, 190, 22, INDIGO)
    for i in range(0, 61):                             # smile
        a = math.pi * (0.15 + 0.7 * i / 60)
        c.circle(256 + 100 * math.cos(a), 240 + 80 * math.sin(a), 9, INDIGO)
    c.rounded(96, 400, 416, 480, 30, WHITE)
    c.rounded(106, 410, 406, 470, 24, GREEN)
    c.text_centered(422, "OBRIGADO!", 5, WHITE)
    to_webp(c, "figurinha-obrigado.webp")
    c.png(os.path.join(OUT, "figurinha-obrigado.png"), alpha=True)


def avatar(name, initials, color):
    c = Canvas(96, 96, (0, 0, 0, 0))
    c.circle(47.5, 47.5, 47, color)
    c.text((96 - (6 * len(initials) - 1) * 5) // 2, 31, initials, 5, WHITE)
    c.png(os.path.join(OUT, name), alpha=True)


def speak(text, name_base, formats):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "voice.wav")
        subprocess.run(["espeak-ng", "-v", "pt-br", "-s", "150", "-w", wav, text], check=True)
        for fmt in formats:
            out = os.path.join(OUT, f"{name_base}.{fmt}")
            extra = ["-C", "48"] if fmt == "mp3" else (["-C", "2"] if fmt == "ogg" else [])
            subprocess.run(["sox", wav, "-r", "22050", "-c", "1", *extra, out], check=True)


def video(name, muxer, venc, aenc, caption):
    """Four seconds of a box sliding in; with aenc, a spoken line as the sound track."""
    w, h, fps, seconds = 320, 180, 10, 4
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "frames.rgb")
        with open(raw, "wb") as f:
            for n in range(fps * seconds):
                c = Canvas(w, h)
                c.gradient((30, 27, 75), (67, 56, 202))
                t = n / (fps * seconds - 1)
                x = int(20 + t * (w - 120))
                c.rect(x, 80, x + 80, 150, (180, 130, 80, 255))       # a box sliding in
                c.rect(x + 35, 80, x + 45, 150, (230, 200, 150, 255))
                c.text(10, 10, caption, 2, WHITE)
                c.text(w - 70, h - 24, "%02d/%02d" % (n + 1, fps * seconds), 2, (199, 210, 254, 255))
                f.write(c.rgb())
        pipeline = ["filesrc", f"location={raw}", "!", "rawvideoparse", f"width={w}", f"height={h}", "format=rgb",
                    f"framerate={fps}/1", "!", "videoconvert", "!", "video/x-raw,format=I420", "!", *venc, "!",
                    "queue", "!", "mux."]
        if aenc:
            voice = os.path.join(tmp, "voice.wav")
            subprocess.run(["espeak-ng", "-v", "pt-br", "-w", voice, "Seu pedido chegou. Confira a caixa."],
                           check=True)
            # espeak-ng leaves a streaming size in its header, which the muxers take as a day-long track.
            wav = os.path.join(tmp, "voice-fixed.wav")
            subprocess.run(["sox", voice, "-r", "22050", "-c", "1", wav], check=True)
            pipeline += ["filesrc", f"location={wav}", "!", "wavparse", "!", "audioconvert", "!", "audioresample",
                         "!", *aenc, "!", "queue", "!", "mux."]
        gst(*pipeline, muxer, "name=mux", "!", "filesink", f"location={os.path.join(OUT, name)}")


def pdf(name, title, lines):
    # One page, Helvetica, WinAnsi text: enough for a viewer to open and show it.
    def esc(s):
        return s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)").encode("cp1252")

    content = b"BT /F1 20 Tf 56 780 Td (" + esc(title) + b") Tj ET\n"
    y = 740
    for line in lines:
        content += b"BT /F1 12 Tf 56 %d Td (" % y + esc(line) + b") Tj ET\n"
        y -= 18
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        b"/Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream",
    ]
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(out)


def main():
    os.makedirs(OUT, exist_ok=True)
    product()
    offer()
    receipt()
    damaged_box()
    sticker()
    avatar("avatar-maria.png", "MO", (219, 39, 119, 255))
    avatar("avatar-joao.png", "JP", (37, 99, 235, 255))
    avatar("avatar-ana.png", "AC", (5, 150, 105, 255))
    avatar("avatar-operador.png", "OD", INDIGO)
    speak("Oi, aqui é a Maria. Queria saber se o meu pedido já saiu para entrega. Obrigada!", "audio-cliente",
          ["ogg"])
    speak("Olá! Seu pedido saiu para entrega hoje cedo e chega até as dezoito horas.", "audio-operador", ["mp3"])
    video("unboxing.webm", "webmmux", ["vp8enc", "target-bitrate=150000", "deadline=1"], ["vorbisenc"],
          "ZARVI - UNBOXING")
    # mp4mux writes a movie no demuxer accepts when it gets this sound track too: the MP4 stays silent.
    video("entrega.mp4", "mp4mux", ["avenc_mpeg4", "bitrate=150000"], None, "ZARVI - ENTREGA")
    pdf("manual-fone-zarvi-pro.pdf", "Manual do Fone Zarvi Pro", [
        "1. Carregue o fone por 2 horas antes do primeiro uso.",
        "2. Segure o botão central por 3 segundos para ligar.",
        "3. No telefone, escolha \"Zarvi Pro\" na lista Bluetooth.",
        "4. Toque duas vezes no fone direito para atender chamadas.",
        "",
        "Garantia: 12 meses. Suporte: operador@zarvi.dev",
    ])
    pdf("boleto-4821.pdf", "Boleto - Pedido #4821", [
        "Beneficiário: Zarvi Demonstração Ltda.",
        "Valor: R$ 149,90",
        "Vencimento: 20/12/2026",
        "",
        "23793.38128 60000.000003 00000.000400 1 99990000014990",
    ])


if __name__ == "__main__":
    main()

// The floor of a desktop window on WebKitGTK: a GTK 3 window of 1280 × 800 holding one WebKitWebView with the
// engine's default settings but for compositing, which the program's window asks for from the first frame
// (the same here, so the two present frames the same way), and a page of one WebGL2 canvas that fills the
// window and draws a turning, lit grid of cubes every animation frame. It links WebKitGTK and nothing of the
// program. bench/desktop_memory_bench.py compiles it:
//
//     cc -O2 -o webgl_window webgl_window.c $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static const char kPage[] =
    "<!doctype html><html><head><meta charset=utf-8><title>WebGL2 floor</title>"
    "<style>html,body{margin:0;height:100%;overflow:hidden;background:#000}canvas{display:block;width:100%;"
    "height:100%}</style></head><body><canvas id=c></canvas><script>\n"
    "const canvas = document.getElementById('c');\n"
    "const gl = canvas.getContext('webgl2', { antialias: true });\n"
    "const vs = `#version 300 es\n"
    "in vec3 p; in vec3 n; uniform mat4 m; uniform float t; out vec3 v;\n"
    "void main() { float c = cos(t), s = sin(t); vec3 q = vec3(c * p.x + s * p.z, p.y, -s * p.x + c * p.z);\n"
    "  v = vec3(c * n.x + s * n.z, n.y, -s * n.x + c * n.z); gl_Position = m * vec4(q + vec3(0, 0, -9), 1); }`;\n"
    "const fs = `#version 300 es\nprecision mediump float; in vec3 v; out vec4 o;\n"
    "void main() { o = vec4(vec3(0.2, 0.5, 0.8) * (0.3 + 0.7 * max(dot(normalize(v), normalize(vec3(1, 2, 3))), "
    "0.0)), 1); }`;\n"
    "function shader(type, text) { const s = gl.createShader(type); gl.shaderSource(s, text); gl.compileShader(s);"
    " return s; }\n"
    "const program = gl.createProgram();\n"
    "gl.attachShader(program, shader(gl.VERTEX_SHADER, vs));\n"
    "gl.attachShader(program, shader(gl.FRAGMENT_SHADER, fs));\n"
    "gl.linkProgram(program);\n"
    "gl.useProgram(program);\n"
    "const faces = [[0, 1, 2], [1, 2, 0], [2, 0, 1]];\n"
    "const data = [];\n"
    "for (let gx = -4; gx <= 4; gx += 1) for (let gy = -2; gy <= 2; gy += 1) for (const [a, b, c] of faces)\n"
    "  for (const sign of [-1, 1]) {\n"
    "    const corner = (u, w) => { const q = [0, 0, 0]; q[a] = sign * 0.3; q[b] = u * 0.3; q[c] = w * 0.3;\n"
    "      q[0] += gx; q[1] += gy; const k = [0, 0, 0]; k[a] = sign; data.push(...q, ...k); };\n"
    "    corner(-1, -1); corner(1, -1); corner(1, 1); corner(-1, -1); corner(1, 1); corner(-1, 1);\n"
    "  }\n"
    "const buffer = gl.createBuffer();\n"
    "gl.bindBuffer(gl.ARRAY_BUFFER, buffer);\n"
    "gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(data), gl.STATIC_DRAW);\n"
    "for (const [name, offset] of [['p', 0], ['n', 12]]) { const at = gl.getAttribLocation(program, name);\n"
    "  gl.enableVertexAttribArray(at); gl.vertexAttribPointer(at, 3, gl.FLOAT, false, 24, offset); }\n"
    "gl.enable(gl.DEPTH_TEST);\n"
    "const matrix = gl.getUniformLocation(program, 'm'), turn = gl.getUniformLocation(program, 't');\n"
    "function frame(now) {\n"
    "  const w = canvas.clientWidth * devicePixelRatio, h = canvas.clientHeight * devicePixelRatio;\n"
    "  if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; }\n"
    "  gl.viewport(0, 0, w, h);\n"
    "  const f = 1 / Math.tan(0.5), aspect = w / h, near = 0.1, far = 100;\n"
    "  gl.uniformMatrix4fv(matrix, false, [f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1,"
    " 0, 0, 2 * far * near / (near - far), 0]);\n"
    "  gl.uniform1f(turn, now / 1000);\n"
    "  gl.clearColor(0.05, 0.06, 0.08, 1);\n"
    "  gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);\n"
    "  gl.drawArrays(gl.TRIANGLES, 0, data.length / 6);\n"
    "  requestAnimationFrame(frame);\n"
    "}\n"
    "requestAnimationFrame(frame);\n"
    "</script></body></html>";

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    GtkWidget* view = webkit_web_view_new();
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
    gtk_main();
    return 0;
}

// Serves the browser build (build/web) on this machine only: node tools/web/serve.mjs [PORT] [DIR]
// Prints "serving DIR at http://127.0.0.1:PORT/" once it listens (PORT 0: any free port).
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';

const port = Number(process.argv[2] ?? 8080);
const root = resolve(process.argv[3] ?? new URL('../../build/web', import.meta.url).pathname);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`vanta web --serve: '${process.argv[2]}' is not a port (0..65535)`);
    process.exit(2);
}
const types = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json',
};

const server = createServer((request, response) => {
    let path;
    try {
        path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
        response.writeHead(400).end('bad address\n');
        return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(root, path));
    // Nothing outside the served folder, and only the build's own kinds of file.
    if ((file !== root && !file.startsWith(root + sep)) || !(extname(file) in types)) {
        response.writeHead(404).end('not found\n');
        return;
    }
    let size;
    try {
        const s = statSync(file);
        if (!s.isFile()) throw new Error('not a file');
        size = s.size;
    } catch {
        response.writeHead(404).end('not found\n');
        return;
    }
    // The build keeps a gzip'd copy of each big file beside it (build.sh): a phone downloads
    // a sixth of the bytes. The copy counts only while it is newer than the file.
    let body = file;
    const headers = { 'Content-Type': types[extname(file)], 'Content-Length': size, 'Cache-Control': 'no-cache',
                      'Vary': 'Accept-Encoding' };
    if (/\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
        try {
            const packed = statSync(file + '.gz');
            if (packed.isFile() && packed.mtimeMs >= statSync(file).mtimeMs) {
                body = file + '.gz';
                headers['Content-Encoding'] = 'gzip';
                headers['Content-Length'] = packed.size;
            }
        } catch {
            // no packed copy: the file as it is
        }
    }
    response.writeHead(200, headers);
    if (request.method === 'HEAD') response.end();
    else createReadStream(body).pipe(response);
});
server.on('error', (error) => {
    console.error(`vanta web --serve: ${error.message}`);
    process.exit(1);
});
server.listen(port, '127.0.0.1', () => {
    console.log(`serving ${root} at http://127.0.0.1:${server.address().port}/`);
});

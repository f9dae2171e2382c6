// Serves the web build on 127.0.0.1 only, for ./play --web. Usage: node serve.mjs SITE_DIR [PORT]
import { serveSite } from './site-server.mjs';

const port = Number(process.argv[3] || 8080);
await serveSite(process.argv[2] || '.', port);
console.log(`quadrant: the game is served at http://127.0.0.1:${port}/ (Ctrl+C stops)`);

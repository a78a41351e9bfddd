// Prints what pdf.js reads from a PDF: the information dictionary's texts, the XMP
// title and the title Firefox's viewer shows (XMP dc:title unless empty or "Untitled").
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import path from "node:path";

const [folder, file, password] = process.argv.slice(2);
const require = createRequire(path.resolve(folder, "node_modules", "x.js"));
const pdfjs = await import(require.resolve("pdfjs-dist/legacy/build/pdf.mjs"));
const document = await pdfjs.getDocument({ data: new Uint8Array(readFileSync(file)), password: password || undefined, verbosity: 0 }).promise;
const { info, metadata } = await document.getMetadata();
const xmpTitle = metadata ? metadata.get("dc:title") : null;
const viewerTitle = xmpTitle && xmpTitle.trim() && xmpTitle !== "Untitled" ? xmpTitle : info.Title ?? null;
console.log(JSON.stringify({ info, xmpTitle, viewerTitle }));

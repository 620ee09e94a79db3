// A peer's figure for the parquet export: DuckDB writing a table of the
// same shape as a workload's parquet file (time and N double columns, ROWS
// rows) with COPY ... TO 'x.parquet', uncompressed or gzip, row groups of
// 1,048,576 rows. The table is made first; only the COPY is timed.
//
//   npm install --prefix DIR @duckdb/node-api
//   node bench/duckdb_copy.mjs DIR OUT_FOLDER [ROWS=2000000] [CHANNELS=4] [RUNS=5] [CODEC=uncompressed]
import fs from 'node:fs'
import path from 'node:path'

const [modules, out, rows = '2000000', channels = '4', runs = '5', codec = 'uncompressed'] = process.argv.slice(2)
const { DuckDBInstance } = await import(path.resolve(modules, 'node_modules/@duckdb/node-api/lib/index.js'))
const connection = await (await DuckDBInstance.create(':memory:')).connect()

// Volts of 8-bit codes, as a capture holds them.
const columns = Array.from({ length: Number(channels) }, (_, c) =>
  `((hash(i * ${c + 1}) % 256)::DOUBLE - 128) * 0.04 AS CH${c + 1}`)
await connection.run(`CREATE TABLE capture AS SELECT i * 1e-8 AS time, ${columns.join(', ')} FROM range(${rows}) t(i)`)
fs.mkdirSync(out, { recursive: true })
const file = path.join(out, 'duckdb.parquet').replaceAll("'", "''")
const seconds = []
for (let run = 0; run < Number(runs); ++run) {
  const start = process.hrtime.bigint()
  await connection.run(`COPY (SELECT * FROM capture) TO '${file}'
                        (FORMAT parquet, COMPRESSION ${codec}, ROW_GROUP_SIZE 1048576)`)
  seconds.push(Number(process.hrtime.bigint() - start) / 1e9)
}
seconds.sort((a, b) => a - b)
const bytes = fs.statSync(path.join(out, 'duckdb.parquet')).size
console.log(`duckdb COPY ${rows} rows x ${Number(channels) + 1} columns, ${codec}: median ${seconds[seconds.length >> 1].toFixed(3)} s ` +
            `(min ${seconds[0].toFixed(3)}, max ${seconds[seconds.length - 1].toFixed(3)}), ${(bytes / 1e6).toFixed(1)} MB`)

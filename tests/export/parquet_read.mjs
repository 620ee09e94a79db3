// Reads parquet files with two readers that are not ours, DuckDB
// (@duckdb/node-api) and hyparquet, and writes what each found for
// test_parquet.py: OUT/N.READER.json (schema, rows, row groups with their
// statistics, key-value metadata, compression) and OUT/N.READER.COLUMN.bin
// (the column's values: little-endian doubles, or one byte per boolean).
//
//   node parquet_read.mjs MODULES OUT FILE...
//   node parquet_read.mjs MODULES --sql "SELECT ..."   (prints the rows as JSON)
import fs from 'node:fs'
import path from 'node:path'
import zlib from 'node:zlib'

const [modules, out, ...files] = process.argv.slice(2)
const { DuckDBInstance } = await import(path.resolve(modules, 'node_modules/@duckdb/node-api/lib/index.js'))
const hyparquet = await import(path.resolve(modules, 'node_modules/hyparquet/src/index.js'))

const json = value => JSON.stringify(value, (_, v) => (typeof v === 'bigint' ? Number(v) : v))

function writeColumn(prefix, name, values, isBoolean) {
  const bytes = isBoolean ? Uint8Array.from(values, v => (v ? 1 : 0)) : new Uint8Array(Float64Array.from(values).buffer)
  fs.writeFileSync(`${prefix}.${name}.bin`, bytes)
}

async function readWithDuckDB(connection, file, prefix) {
  const rows = async sql => (await connection.runAndReadAll(sql)).getRowObjectsJS()
  const quoted = `'${file.replaceAll("'", "''")}'`
  const schema = (await rows(`SELECT name, type, repetition_type FROM parquet_schema(${quoted})`))
    .filter(r => r.type !== null)
    .map(r => ({ name: r.name, type: r.type, repetition: r.repetition_type }))
  const meta = await rows(`SELECT row_group_id, row_group_num_rows, path_in_schema, stats_min_value, stats_max_value,
                                  stats_null_count, compression
                           FROM parquet_metadata(${quoted}) ORDER BY row_group_id, column_id`)
  const groups = []
  for (const r of meta) {
    const g = Number(r.row_group_id)
    groups[g] ??= { rows: Number(r.row_group_num_rows), columns: [] }
    groups[g].columns.push({ name: r.path_in_schema, min: r.stats_min_value, max: r.stats_max_value,
                             nullCount: r.stats_null_count === null ? null : Number(r.stats_null_count),
                             compression: r.compression })
  }
  const kv = {}
  for (const r of await rows(`SELECT decode(key) AS k, decode(value) AS v FROM parquet_kv_metadata(${quoted})`)) kv[r.k] = r.v
  const result = await connection.runAndReadAll(`SELECT * FROM read_parquet(${quoted})`)
  const names = result.columnNames()
  const columns = result.getColumnsJS()
  names.forEach((name, c) => writeColumn(prefix, name, columns[c] ?? [], schema[c].type === 'BOOLEAN'))
  const count = (await rows(`SELECT count(*) AS n FROM read_parquet(${quoted})`))[0].n
  return { schema, rows: Number(count), rowGroups: groups, kv }
}

async function readWithHyparquet(file, prefix) {
  const bytes = fs.readFileSync(file)
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength)
  const metadata = hyparquet.parquetMetadata(buffer)
  const leaves = metadata.schema.slice(1)
  const schema = leaves.map(e => ({ name: e.name, type: e.type, repetition: e.repetition_type }))
  const rowGroups = metadata.row_groups.map(g => ({
    rows: Number(g.num_rows),
    columns: g.columns.map(c => ({ name: c.meta_data.path_in_schema.join('.'), min: c.meta_data.statistics?.min_value,
                                   max: c.meta_data.statistics?.max_value,
                                   nullCount: c.meta_data.statistics?.null_count, compression: c.meta_data.codec })),
  }))
  const kv = Object.fromEntries((metadata.key_value_metadata ?? []).map(e => [e.key, e.value]))
  const values = Object.fromEntries(leaves.map(e => [e.name, new Array(Number(metadata.num_rows))]))
  await hyparquet.parquetRead({
    file: buffer,
    compressors: { GZIP: input => new Uint8Array(zlib.gunzipSync(input)) },
    onChunk: ({ columnName, columnData, rowStart }) => {
      for (let i = 0; i < columnData.length; ++i) values[columnName][rowStart + i] = columnData[i]
    },
  })
  for (const e of leaves) writeColumn(prefix, e.name, values[e.name], e.type === 'BOOLEAN')
  return { schema, rows: Number(metadata.num_rows), rowGroups, kv }
}

const instance = await DuckDBInstance.create(':memory:')
const connection = await instance.connect()
if (out === '--sql') {
  for (const sql of files) console.log(json((await connection.runAndReadAll(sql)).getRowObjectsJS()))
} else {
  for (const [n, file] of files.entries()) {
    const duck = await readWithDuckDB(connection, file, path.join(out, `${n}.duckdb`))
    fs.writeFileSync(path.join(out, `${n}.duckdb.json`), json(duck))
    const hyp = await readWithHyparquet(file, path.join(out, `${n}.hyparquet`))
    fs.writeFileSync(path.join(out, `${n}.hyparquet.json`), json(hyp))
  }
}

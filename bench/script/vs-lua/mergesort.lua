-- A merge sort of records by a field with a comparator function, as a script sorts a score table.
local function sortRange(a, tmp, lo, hi, cmp)
  if hi - lo < 2 then return end
  local mid = (lo + hi) // 2
  sortRange(a, tmp, lo, mid, cmp)
  sortRange(a, tmp, mid, hi, cmp)
  local i, j, k = lo, mid, lo
  while i < mid and j < hi do
    if cmp(a[j], a[i]) < 0 then
      tmp[k] = a[j]
      j = j + 1
    else
      tmp[k] = a[i]
      i = i + 1
    end
    k = k + 1
  end
  while i < mid do
    tmp[k] = a[i]
    i = i + 1
    k = k + 1
  end
  while j < hi do
    tmp[k] = a[j]
    j = j + 1
    k = k + 1
  end
  for x = lo, hi - 1 do a[x] = tmp[x] end
end
local function sort(a, cmp)
  sortRange(a, {}, 1, #a + 1, cmp)
end
local check = 0
for round = 0, 39 do
  local records = {}
  for i = 0, 3999 do records[#records + 1] = { id = i, score = (i * 7919 + round * 104729) % 10007, name = 'r' .. i } end
  sort(records, function(a, b) return a.score - b.score end)
  for k = 0, #records - 1 do check = (check + records[k + 1].id * (k % 13)) % 1000003 end
end
print(check)

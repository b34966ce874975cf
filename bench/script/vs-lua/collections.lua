local total = 0
for r = 0, 9 do
  local a = {}
  for i = 0, 199999 do a[#a + 1] = i end
  local sum = 0
  for _, x in ipairs(a) do sum = sum + a[x + 1] end
  local m = {}
  for i = 0, 49999 do m['k' .. (i % 1000)] = i end
  for i = 0, 49999 do sum = sum + m['k' .. (i % 1000)] end
  total = total + sum
end
-- Our ints are 32 bits and wrap: the total as such.
print((total + 2147483648) % 4294967296 - 2147483648)

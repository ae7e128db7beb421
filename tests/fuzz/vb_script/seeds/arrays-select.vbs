Dim a(3), m(2, 2)
ReDim b(1)
b(1) = "x"
ReDim Preserve b(4)
For Each v In Array(1, "2", Null, Empty, True)
  Select Case v
    Case 1, 3 To 5: r = r & "a"
    Case Is > "1": r = r & "b"
    Case Else: r = r & "c"
  End Select
Next
p = Split("a,b,,c", ",")
MyObject.PRINT UBound(p) + Len(Join(p, "-")) + Len(r)
Erase a
